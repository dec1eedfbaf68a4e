#include "query/HitList.h"

#include <algorithm>
#include <iterator>

#include "text/AsciiCase.h"

int CompareHitLines(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(AsciiToLower(a[i]));
        const auto y = static_cast<unsigned char>(AsciiToLower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool THitList::Add(std::string line) {
    const bool added = lines_.insert(std::move(line)).second;
    if (added) indexValid_ = false;
    return added;
}

void THitList::DeleteLast() {
    if (lines_.empty()) return;
    lines_.erase(std::prev(lines_.end()));
    if (indexValid_ && !index_.empty()) index_.pop_back();
}

void THitList::Clear() {
    lines_.clear();
    index_.clear();
    indexValid_ = true;
}

const std::string& THitList::operator[](std::size_t i) const {
    if (!indexValid_) {
        index_.clear();
        index_.reserve(lines_.size());
        for (const std::string& line : lines_) index_.push_back(&line);
        indexValid_ = true;
    }
    return *index_[i];
}

std::vector<std::string> THitList::Lines() const {
    return {lines_.begin(), lines_.end()};
}
