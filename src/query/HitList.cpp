#include "query/HitList.h"

#include <algorithm>

#include "query/AsciiCase.h"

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
    const auto at = std::lower_bound(
        lines_.begin(), lines_.end(), line,
        [](const std::string& x, const std::string& y) { return CompareHitLines(x, y) < 0; });
    if (at != lines_.end() && CompareHitLines(*at, line) == 0) return false;
    lines_.insert(at, std::move(line));
    return true;
}
