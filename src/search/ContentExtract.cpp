#include "search/ContentExtract.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "indexfiles/IndexFileNames.h"
#include "indexfiles/TContentIndexer.h"
#include "search/PageNumbers.h"
#include "search/PageText.h"
#include "text/AsciiCase.h"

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

// How far before its first match an extract window starts at most: a fifth of
// the window, and no more than these bytes.
constexpr std::size_t kContextLead = 60;
constexpr std::string_view kLeftOutBefore = "\u2026 ";
constexpr std::string_view kLeftOutAfter = " \u2026";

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

// The extract of `hit` from `reader`; empty on any failure.
std::string extractOf(TContentIndexer& reader, const TSearchHit& hit) {
    if (hit.document > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        return {};
    try {
        return reader.GetContent(static_cast<std::int32_t>(hit.document));
    } catch (...) {
        // Read and expansion failures, like a missing record, leave no extract.
        return {};
    }
}

}  // namespace

std::string THitExtracts::Fetch(const TSearchHit& hit) {
    const std::string& name = hit.source->dirName;
    auto it = readers_.find(name);
    if (it == readers_.end()) {
        std::unique_ptr<TContentIndexer> reader;
        try {
            if (auto snapshot = indexes_.Find(name)) {
                reader = std::make_unique<TContentIndexer>();
                reader->Open(TIndexFileRef(std::move(snapshot), kContentFileName));
            }
        } catch (...) {
            reader.reset();
        }
        it = readers_.emplace(name, std::move(reader)).first;
    }
    return it->second ? extractOf(*it->second, hit) : std::string();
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

namespace {

// The prepared text of a raw extract, cut to `limit` bytes before quotes become
// entities.
std::string preparedText(std::string_view extract, std::size_t limit) {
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

bool isWordStart(std::string_view text, std::size_t at) {
    const auto word = [&](std::size_t i) {
        const char c = text[i];
        return AsciiIsLetter(c) || AsciiIsDigit(c) || static_cast<unsigned char>(c) >= 0x80;
    };
    // Not the name of an entity ("&quot;", "&#39;").
    return at < text.size() && word(at) &&
           (at == 0 || (!word(at - 1) && text[at - 1] != '&' && text[at - 1] != '#'));
}

// Moves a cut back so that it splits neither an entity nor a UTF-8 sequence.
std::size_t safeCut(std::string_view text, std::size_t cut) {
    const std::size_t amp = text.rfind('&', cut - 1);
    if (amp != std::string_view::npos && cut - amp <= 8) {
        const std::size_t semi = text.find(';', amp);
        if (semi != std::string_view::npos && semi >= cut && semi - amp <= 9) cut = amp;
    }
    std::size_t back = 0;
    while (cut > 0 && back < 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
        ++back;
    }
    return cut;
}

}  // namespace

std::string PrepareExtract(std::string_view extract, std::int32_t maxContentLength) {
    if (maxContentLength == 0) maxContentLength = kDefaultContentLength;
    if (maxContentLength < 0) return {};
    return preparedText(extract, static_cast<std::size_t>(maxContentLength));
}

std::string PrepareExtractAround(std::string_view extract, std::int32_t maxContentLength,
                                 const THighlightTerms& terms) {
    if (maxContentLength == 0) maxContentLength = kDefaultContentLength;
    if (maxContentLength < 0) return {};
    const auto limit = static_cast<std::size_t>(maxContentLength);
    const std::string text = preparedText(extract, std::string::npos);
    if (text.size() <= limit) return text;
    const std::vector<TTextSpan> spans = HighlightSpans(text, terms);
    if (spans.empty()) return PrepareExtract(extract, maxContentLength);

    const std::size_t first = spans.front().begin;
    const std::size_t lead = std::min(limit / 5, kContextLead);
    std::size_t start = first > lead ? first - lead : 0;
    start = std::min(start, text.size() - limit);  // a match near the end: a full window
    if (start > 0) {
        std::size_t wordStart = start;
        while (wordStart < first && !isWordStart(text, wordStart)) ++wordStart;
        start = wordStart;
    }
    std::size_t end = std::min(text.size(), start + limit);
    if (end < text.size()) end = std::max(safeCut(text, end), start);

    std::string window;
    if (start > 0) window += kLeftOutBefore;
    window.append(text, start, end - start);
    if (end < text.size()) window += kLeftOutAfter;
    return window;
}

std::string HighlightWords(std::string_view extract, const THighlightTerms& terms) {
    const std::vector<TTextSpan> spans = HighlightSpans(extract, terms);
    std::string out;
    out.reserve(extract.size() + spans.size() * (kBoldOpen.size() + kBoldClose.size()));
    std::size_t from = 0;
    for (const TTextSpan& span : spans) {
        out.append(extract, from, span.begin - from);
        out += kBoldOpen;
        out.append(extract, span.begin, span.end - span.begin);
        out += kBoldClose;
        from = span.end;
    }
    out.append(extract, from, std::string_view::npos);
    return out;
}

std::string HighlightWords(std::string_view extract, std::string_view queryText) {
    return HighlightWords(extract, HighlightTermsOf(queryText, false, TSearchLevel{}));
}
