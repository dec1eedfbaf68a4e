/*
 * Edits a page template in place around pairs of begin and end words. It can cut out one row
 * template, strip the words and keep their text, or delete whole blocks, all through TFillText's
 * Find, Slice, Erase, ReplaceEvery and Append.
 */
#include "search/TemplateBlocks.h"

#include <string>
#include <utility>

TFillText CutRowTemplate(TFillText& page, std::string_view begin, std::string_view end) {
    TFillText row;
    const std::size_t at = page.Find(begin);
    if (at != std::string::npos) {
        const std::size_t from = at + begin.size();
        const std::size_t close = page.Find(end, from);
        if (close != std::string::npos) {
            row = page.Slice(from, close - from);
            page.Erase(from, close - from);
        }
    }
    // This runs even when no pair was found, so a stray end word never reaches the page.
    page.ReplaceEvery(end, "");
    return row;
}

void KeepBlocks(TFillText& page, std::string_view begin, std::string_view end) {
    page.ReplaceEvery(begin, "");
    page.ReplaceEvery(end, "");
}

void DropBlocks(TFillText& page, std::string_view begin, std::string_view end) {
    // Deleting may join text into a new begin word; repeated until none is left.
    for (;;) {
        std::size_t at = page.Find(begin);
        if (at == std::string::npos) return;
        TFillText out;
        std::size_t from = 0;
        while (at != std::string::npos) {
            out.Append(page.Slice(from, at - from));
            const std::size_t close = page.Find(end, at + begin.size());
            // An unclosed begin is skipped by its own length: only the word itself goes, and
            // scanning resumes right after it.
            from = close == std::string::npos ? at + begin.size() : close + end.size();
            at = page.Find(begin, from);
        }
        out.Append(page.Slice(from, std::string::npos));
        page = std::move(out);
    }
}
