#include "search/ContentExtract.h"

#include <limits>
#include <optional>

#include "indexfiles/IndexFileNames.h"
#include "indexfiles/TContentIndexer.h"
#include "query/AsciiCase.h"
#include "query/TextFind.h"
#include "search/PageNumbers.h"
#include "search/PageText.h"
#include "shell/ProgramPaths.h"

namespace {

constexpr std::string_view kCrLf = "\r\n";

struct TEntity {
    std::string_view entity;
    std::string_view text;
};
// Decoded in this order: "&amp;lt;" becomes "&lt;" and then "<".
constexpr TEntity kEntities[] = {
    {"&nbsp;", " "}, {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
};

// Growth allowed to the marked extract: a few times its size and a little more.
constexpr std::size_t kHighlightGrowthFactor = 8;
constexpr std::size_t kHighlightGrowthSlack = 4096;
// Bytes of text the marking may scan in all, summed over the query's pieces.
constexpr std::size_t kHighlightScanBudget = std::size_t{4} << 20;

constexpr std::string_view kBoldOpen = "<b>";
constexpr std::string_view kBoldClose = "</b>";

bool isHtmlDocument(std::string_view extract) {
    constexpr std::string_view kMarker = "<HTML>";
    if (extract.size() < kMarker.size()) return false;
    for (std::size_t at = 0; at + kMarker.size() <= extract.size(); ++at) {
        std::size_t i = 0;
        while (i < kMarker.size() && AsciiToUpper(extract[at + i]) == kMarker[i]) ++i;
        if (i == kMarker.size()) return true;
    }
    return false;
}

// One piece of the query marked everywhere in `text`, searching on after each
// inserted "</b>". Returns false (and leaves `text`) when the result would pass
// `limit` bytes.
bool markWord(std::string& text, std::string_view word, std::size_t limit) {
    std::string out;
    std::size_t from = 0;  // 0-based; the text before it is in `out`
    while (from < text.size()) {
        const int at = FindText(text, word, -static_cast<int>(from + 1));
        if (at == 0) break;
        const std::size_t match = static_cast<std::size_t>(at) - 1;
        out.append(text, from, match - from);
        out += kBoldOpen;
        out.append(text, match, word.size());
        out += kBoldClose;
        from = match + word.size();
        if (out.size() + (text.size() - from) > limit) return false;
    }
    if (from == 0) return true;
    out.append(text, from, std::string::npos);
    text = std::move(out);
    return true;
}

// The record number of a hit's extract: field 6 minus 1.
std::optional<std::int32_t> extractRecord(const THitFields& hit) {
    const auto number = ParseDecimal(hit.Field(kHitDocument));
    if (!number || *number <= std::numeric_limits<std::int32_t>::min() ||
        *number > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*number - 1);
}

std::string extractOf(TIndexFileRef file, const THitFields& hit) {
    try {
        const auto record = extractRecord(hit);
        if (!record) return {};
        TContentIndexer reader;
        reader.Open(std::move(file));
        return reader.GetContent(*record);
    } catch (...) {
        // Read and expansion failures, like a missing record, leave no extract.
        return {};
    }
}

}  // namespace

std::string FetchExtract(const THitIndexes& indexes, const THitFields& hit) {
    std::shared_ptr<const TIndexSnapshot> snapshot;
    try {
        snapshot = indexes.Find(hit.Field(kHitIndexDir));
    } catch (...) {
        return {};
    }
    if (!snapshot) return {};
    return extractOf(TIndexFileRef(std::move(snapshot), kContentFileName), hit);
}

std::string FetchExtract(const std::string& indexRoot, const THitFields& hit) {
    try {
        return extractOf(TIndexFileRef(AddTrailingBackslash(AddTrailingBackslash(indexRoot) +
                                                            hit.Field(kHitIndexDir)) +
                                       kContentFileName),
                         hit);
    } catch (...) {
        return {};
    }
}

std::string HtmlToText(std::string_view text) {
    std::string decoded(text);
    for (const TEntity& e : kEntities) ReplaceEveryFolded(decoded, e.entity, e.text);
    std::string out;
    out.reserve(decoded.size());
    std::int64_t depth = 0;
    for (const char c : decoded) {
        if (c == '<') {
            ++depth;
        } else if (c == '>') {
            --depth;
        } else if (depth <= 0) {
            out += c;
            depth = 0;
        }
    }
    return out;
}

std::string PrepareExtract(std::string_view extract, std::int32_t maxContentLength) {
    if (maxContentLength == 0) maxContentLength = kDefaultContentLength;
    if (maxContentLength < 0) return {};
    const auto limit = static_cast<std::size_t>(maxContentLength);
    std::string text;
    if (isHtmlDocument(extract)) {
        text = HtmlToText(extract);
        ReplaceEvery(text, "\r\n\r\n\r\n", kCrLf);
        ReplaceEvery(text, "\r\n\r\n", kCrLf);
    } else {
        // Each byte becomes at least one prepared byte, so the first `limit` bytes
        // decide the cut text.
        text = extract.substr(0, limit);
        for (char& c : text) {
            if (c == '\n') c = ' ';
        }
        ReplaceEvery(text, "<", "&lt;");
        ReplaceEvery(text, ">", "&gt;");
    }
    if (text.size() > limit) text.resize(limit);
    // A catalogue path may hold a placeholder word, which puts the extract inside
    // an attribute of the row: quotes must not end it there.
    ReplaceEvery(text, "\"", "&quot;");
    ReplaceEvery(text, "'", "&#39;");
    return text;
}

std::string HighlightWords(std::string_view extract, std::string_view queryText) {
    std::string text(extract);
    const std::size_t limit = text.size() * kHighlightGrowthFactor + kHighlightGrowthSlack;
    std::size_t scanned = 0;
    std::size_t start = 0;
    while (start <= queryText.size()) {
        std::size_t end = queryText.find(' ', start);
        if (end == std::string_view::npos) end = queryText.size();
        const std::string_view word = queryText.substr(start, end - start);
        start = end + 1;
        if (word.empty() || word.size() > text.size()) continue;
        scanned += text.size();
        if (scanned > kHighlightScanBudget || !markWord(text, word, limit)) break;
    }
    return text;
}
