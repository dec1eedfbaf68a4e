/*
 * Reads items out of '|'-terminated lists by scanning for bars.
 */
#include "text/PipeList.h"

#include <algorithm>

std::string GetPipeItem(std::string_view text, int n) {
    if (n >= 1) {
        std::size_t start = 0;
        // Step k finds the bar that ends item k. The loop stops when no bar is left, and control
        // then falls through to the trailing text.
        for (int k = 1;; ++k) {
            const std::size_t bar = text.find('|', start);
            if (bar == std::string_view::npos) break;
            if (k == n) return std::string(text.substr(start, bar - start));
            start = bar + 1;
        }
    }
    // For "a|b|c" and n = 5 this gives "c".
    const std::size_t last = text.rfind('|');
    return std::string(last == std::string_view::npos ? text : text.substr(last + 1));
}

int CountPipes(std::string_view text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '|'));
}
