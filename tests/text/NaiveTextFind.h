#pragma once
// The matching rule of FindText written as plainly as possible, to check the
// real searches against. Shared by the unit tests and the fuzz target.

#include <cstdint>
#include <string_view>

inline int NaiveFindText(std::string_view text, std::string_view pattern, int start) {
    if (text.empty() || pattern.empty() || start == 0) return 0;
    const bool fold = start < 0;
    const std::int64_t k = fold ? -static_cast<std::int64_t>(start) : start;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    const auto n = static_cast<std::int64_t>(text.size());
    const auto m = static_cast<std::int64_t>(pattern.size());
    for (std::int64_t p = k; p + m - 1 <= n; ++p) {
        bool all = true;
        for (std::int64_t i = 0; i < m && all; ++i) {
            const char want = pattern[i];
            const char got = text[p - 1 + i];
            all = want == '?' || want == got || (fold && lower(want) == lower(got));
        }
        if (all) return static_cast<int>(p);
    }
    return 0;
}
