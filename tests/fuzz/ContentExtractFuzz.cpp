// Arbitrary raw extracts and query texts through extract preparation, the window
// around the first match and the highlighting, in every case mode and level.
//
// Input: two setting bytes, then the query text up to the first 00 byte and the
// raw extract after it.
//   0  bits 0-1 SEARCH_LEVEL, 2 case-sensitive, 3 a window around the match
//   1  MAX_CONTENT_LENGTH (signed)
// The prepared extract must hold no '<', '>' or quote; the marked extract must be
// the prepared one with only <b> and </b> added, paired and not nested, and no
// mark may stand inside an entity.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "search/ContentExtract.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool isEntityNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#';
}

// The text without its marks; aborts on any other '<', on marks that do not pair
// or nest, and on a mark inside an entity ("&" name ";").
std::string unmarked(std::string_view marked) {
    std::string text;
    std::vector<std::size_t> marks;  // offsets in `text`
    bool open = false;
    for (std::size_t i = 0; i < marked.size();) {
        const bool opening = marked.compare(i, 3, "<b>") == 0;
        if (opening || marked.compare(i, 4, "</b>") == 0) {
            check(opening != open);
            open = opening;
            marks.push_back(text.size());
            i += opening ? 3 : 4;
            continue;
        }
        check(marked[i] != '<');
        text += marked[i++];
    }
    check(!open);
    for (std::size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at + 1)) {
        std::size_t end = at + 1;
        while (end < text.size() && end - at - 1 < 8 && isEntityNameByte(text[end])) ++end;
        if (end == at + 1 || end >= text.size() || text[end] != ';') continue;
        for (const std::size_t m : marks) check(m <= at || m > end);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > 65536) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view body = input.substr(2);
    const std::size_t split = body.find('\0');
    const std::string_view query = body.substr(0, split);
    const std::string_view raw =
        split == std::string_view::npos ? std::string_view{} : body.substr(split + 1);

    const std::uint8_t flags = data[0];
    const std::int32_t maxLength = static_cast<std::int8_t>(data[1]) * 8;
    const THighlightTerms terms =
        HighlightTermsOf(query, (flags & 4) != 0, SearchLevelModes(flags & 3));
    const std::string prepared =
        (flags & 8) ? PrepareExtractAround(raw, maxLength, terms) : PrepareExtract(raw, maxLength);
    check(prepared.find_first_of("<>\"'") == std::string::npos);
    const std::size_t limit = maxLength == 0  ? kDefaultContentLength
                              : maxLength < 0 ? 0
                                              : static_cast<std::size_t>(maxLength);
    // The cut text (quotes become entities after the cut) and the two "left out"
    // marks at most.
    check(prepared.size() <= limit * 6 + 8);
    check(unmarked(HighlightWords(prepared, terms)) == prepared);
    return 0;
}
