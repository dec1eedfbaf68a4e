/*
 * Text edits for building pages: HTML escaping, percent-encoding, and replacement of every
 * occurrence, either exact or with ASCII case folded. Both replace functions share replaceWith. It
 * takes the search as a callable, builds a new string from the pieces between matches and swaps it
 * in only when something matched.
 */
#include "search/PageText.h"

#include "text/AsciiCase.h"

namespace {

// Position of the first match of `find` at or after `from` with ASCII case
// folded; npos when none.
std::size_t findFolded(std::string_view text, std::string_view find, std::size_t from) {
    // A needle longer than the text cannot match, and this check also keeps text.size() -
    // find.size() from wrapping below zero.
    if (find.size() > text.size()) return std::string_view::npos;
    const std::size_t last = text.size() - find.size();
    for (std::size_t at = from; at <= last; ++at) {
        std::size_t i = 0;
        while (i < find.size() && AsciiEqualFold(text[at + i], find[i])) ++i;
        if (i == find.size()) return at;
    }
    return std::string_view::npos;
}

template <typename Find>
std::size_t replaceWith(std::string& text, std::string_view find, std::string_view with,
                        Find findNext) {
    // An empty needle would match at every position without advancing, so it replaces nothing and
    // returns 0.
    if (find.empty()) return 0;
    std::size_t at = findNext(text, find, 0);
    // With no match the text is left as it was, not rebuilt.
    if (at == std::string_view::npos) return 0;
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    std::size_t count = 0;
    while (at != std::string_view::npos) {
        out.append(text, from, at - from);
        out += with;
        // The search resumes after the whole match, in the original text, so matches never overlap
        // and `with` is never searched: replacing "aa" by "a" in "aaaa" gives "aa", count 2.
        from = at + find.size();
        ++count;
        at = findNext(text, find, from);
    }
    out.append(text, from, std::string::npos);
    text = std::move(out);
    return count;
}

}  // namespace

std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string PercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (AsciiIsLetter(c) || AsciiIsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            const auto b = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
    return out;
}

std::size_t ReplaceEvery(std::string& text, std::string_view find, std::string_view with) {
    return replaceWith(
        text, find, with,
        [](std::string_view t, std::string_view f, std::size_t from) { return t.find(f, from); });
}

std::size_t ReplaceEveryFolded(std::string& text, std::string_view find, std::string_view with) {
    return replaceWith(text, find, with, findFolded);
}
