#include "query/HitList.h"

#include <iterator>

const THitSource* THitList::AddSource(THitSource source) {
    return &sources_.emplace_back(std::move(source));
}

bool THitList::Add(TSearchHit hit) {
    const bool added = hits_.insert(std::move(hit)).second;
    if (added) indexValid_ = false;
    return added;
}

void THitList::DeleteLast() {
    if (hits_.empty()) return;
    hits_.erase(std::prev(hits_.end()));
    if (indexValid_ && !index_.empty()) index_.pop_back();
}

void THitList::Clear() {
    hits_.clear();
    sources_.clear();
    index_.clear();
    indexValid_ = true;
}

const TSearchHit& THitList::operator[](std::size_t i) const {
    if (!indexValid_) {
        index_.clear();
        index_.reserve(hits_.size());
        for (const TSearchHit& hit : hits_) index_.push_back(&hit);
        indexValid_ = true;
    }
    return *index_[i];
}

std::vector<std::string> THitList::Lines() const {
    std::vector<std::string> lines;
    lines.reserve(hits_.size());
    for (const TSearchHit& hit : hits_) lines.push_back(HitLineText(hit));
    return lines;
}
