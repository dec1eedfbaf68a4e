/*
 * Rebuilds a string with every FindText match replaced, copying the unmatched stretches between
 * matches into a new buffer.
 */
#include "text/StringEdit.h"

#include <algorithm>
#include <climits>

#include "text/TextFind.h"

int ReplaceAll(std::string& s, std::string_view find, std::string_view replacement, bool foldCase) {
    if (find.empty()) return 0;
    // Positions handed to FindText must stay ints.
    const std::size_t searchable = std::min(s.size(), static_cast<std::size_t>(INT_MAX));
    std::string out;
    std::size_t copied = 0;  // bytes of `s` already carried into `out`
    int count = 0;
    // A negative start asks FindText to fold case.
    int pos = FindText(s, find, foldCase ? -1 : 1);
    while (pos != 0) {
        const std::size_t at = static_cast<std::size_t>(pos) - 1;
        if (count == 0) out.reserve(s.size() + replacement.size());
        out.append(s, copied, at - copied);
        out.append(replacement);
        ++count;
        copied = at + find.size();
        // Searching stops once the next start would pass the int-addressable part of `s` or its
        // end.
        if (copied >= searchable) break;
        // `copied` is the 0-based index just past the match, so +1 turns it into the 1-based start
        // FindText expects. For "aXa" with find "X", the next search starts at 3.
        const int next = static_cast<int>(copied) + 1;
        pos = FindText(s, find, foldCase ? -next : next);
    }
    if (count == 0) return 0;
    // Appends the tail after the last match.
    out.append(s, copied);
    s = std::move(out);
    return count;
}

int ReplaceAllExact(std::string& s, std::string_view find, std::string_view replacement) {
    return ReplaceAll(s, find, replacement, false);
}
