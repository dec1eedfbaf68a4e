/*
 * Turns a hit list into the search API's JSON answer and turns prepared extracts into plain text
 * with their highlight spans moved. SearchResultJson moves the start back onto the list and writes
 * the summary fields. It then calls writeHit for each shown hit, which takes the extract from the
 * input's extract callback and the link from the link callback or a file: URL. GatewayLink makes
 * relative links absolute against a root URL.
 */
#include "search/SearchJson.h"

#include <algorithm>
#include <cstdio>

#include "search/HitPaths.h"
#include "text/JsonWriter.h"
#include "text/ValidUtf8.h"

namespace {

// The entities a prepared extract holds for what it shows as one byte.
constexpr std::pair<std::string_view, char> kExtractEntities[] = {
    {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};

// snprintf truncates rather than overflows if a field is wider than expected.
std::string isoDateTime(const TLocalDateTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

// The last part of a path: after its last '/', '\', ':' or '*' (an archive member).
std::string lastName(std::string_view path) {
    // C:\docs\a.txt gives a.txt and arc.zip*inner.txt gives inner.txt; a path without any
    // separator is returned whole.
    const std::size_t separator = path.find_last_of("/\\:*");
    return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

void writeHit(JsonWriter& json, const TSearchHit& hit, std::int64_t number,
              const TSearchJsonInput& input) {
    const std::string& stored = hit.path;
    const std::string display = DisplayPath(stored, input.cdromDriveLetter);
    // A hit counts as a folder when its flag is 'D' or when it matched as a folder name.
    const bool folder = hit.flag == 'D' || hit.rank == kDirectoryNameRank;
    json.beginObject()
        .field("number", number)
        .field("path", display)
        .field("name", lastName(display))
        .field("folder", DisplayDirectory(CutDisplayPath(display)))
        .field("kind", folder ? "folder" : "file")
        .field("rank", std::int64_t{hit.rank});
    json.key("relevance");
    // Content ranks below kFileNameRank get 100 - rank, so rank 0 is relevance 100; name matches
    // get null.
    if (hit.rank < kFileNameRank)
        json.number(std::int64_t{100 - hit.rank});
    else
        json.null();
    json.field("size", std::int64_t{hit.size})
        .field("modified", isoDateTime(HitDateTime(hit)))
        .field("catalogue", hit.source->dirName)
        .field("catalogueName", hit.source->indexName)
        .field("mediumType", hit.source->mediumType)
        .field("document", std::int64_t{hit.document});
    // Without an extract callback the hit gets an empty extract and no highlights.
    const TPlainExtract extract = input.extract ? input.extract(hit) : TPlainExtract{};
    json.field("extract", extract.text).key("highlights").beginArray();
    for (const TTextSpan& span : extract.highlights) {
        json.beginArray().number(std::uint64_t{span.begin}).number(std::uint64_t{span.end});
        json.endArray();
    }
    json.endArray();
    // Without a link callback the link is file: plus the stored path percent-encoded, not the
    // display path.
    json.field("link", input.link ? input.link(hit) : "file:" + PercentEncodePath(stored));
    json.endObject();
}

}  // namespace

TPlainExtract PlainExtract(std::string_view prepared, const std::vector<TTextSpan>& spans) {
    TPlainExtract plain;
    // Where each byte of the prepared text begins in the plain text.
    std::vector<std::size_t> moved(prepared.size() + 1, 0);
    std::size_t pos = 0;
    while (pos < prepared.size()) {
        moved[pos] = plain.text.size();
        std::size_t taken = 0;
        for (const auto& [entity, shown] : kExtractEntities) {
            // Entities are checked before UTF-8, so &lt; becomes the single byte '<' in the plain
            // text.
            if (prepared.substr(pos, entity.size()) == entity) {
                plain.text += shown;
                taken = entity.size();
                break;
            }
        }
        if (taken == 0) {
            taken = Utf8SequenceLength(prepared, pos);
            // A byte for which Utf8SequenceLength gives 0 becomes U+FFFD and only that byte is
            // consumed, so the next byte is tried afresh.
            if (taken == 0) {
                plain.text += kReplacementCharacter;
                taken = 1;
            } else {
                plain.text.append(prepared.substr(pos, taken));
            }
        }
        // Bytes inside a multi-byte entity or sequence map to the plain offset after it. For the
        // prepared text a&lt;b, moved is 0,1,2,2,2,2,3: span [1,5) becomes [1,2), covering '<',
        // while span [2,4) inside the entity becomes [2,2) and is dropped.
        for (std::size_t i = 1; i < taken; ++i) moved[pos + i] = plain.text.size();
        pos += taken;
    }
    moved[prepared.size()] = plain.text.size();
    for (const TTextSpan& span : spans) {
        // Empty, reversed or out-of-range spans are skipped, not clamped.
        if (span.begin >= span.end || span.end > prepared.size()) continue;
        const TTextSpan shown{moved[span.begin], moved[span.end]};
        if (shown.begin < shown.end) plain.highlights.push_back(shown);
    }
    return plain;
}

std::string GatewayLink(std::string_view link, std::string_view rootUrl) {
    const std::size_t end = link.find_first_of(":/?#");
    if (end != std::string_view::npos && link[end] == ':') return std::string(link);
    // Both /get?x and get?x become rootUrl/get?x; rootUrl is used as given.
    if (link.starts_with('/')) return std::string(rootUrl) + std::string(link);
    return std::string(rootUrl) + "/" + std::string(link);
}

std::string SearchResultJson(const THitList& hits, const TSearchJsonInput& input) {
    const auto n = static_cast<std::int64_t>(hits.Count());
    // At least one row is always asked for, so a count of 0 behaves as 1.
    const std::int64_t count = std::max<std::int64_t>(input.count, 1);
    std::int64_t first = std::max<std::int64_t>(input.startItem, 0);
    // A start past the end moves back to the last count hits: n 45, count 20 and start 60 give
    // first 25 and last 44, while n 0 gives first 0 and last -1.
    if (first > n - 1) first = std::max<std::int64_t>(n - count, 0);
    const std::int64_t last = std::min(first + count, n) - 1;

    JsonWriter json;
    json.beginObject()
        .field("query", input.queryText)
        .field("start", first)
        .field("count", std::max<std::int64_t>(last - first + 1, 0))
        .field("total", n)
        .field("candidateTotal", input.candidateTotal)
        .field("full", n == input.maxListed)
        .field("cut", input.cut);
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - input.startTime);
    // Microseconds are cut to whole milliseconds first: 1234567 µs becomes 1234 ms and is written
    // as 1.234 seconds.
    json.field("seconds", static_cast<double>(elapsed.count() / 1000) / 1000.0)
        .field("sort", HitSortName(input.sort))
        .key("catalogues")
        .beginArray();
    for (const std::string& name : input.catalogues) json.string(name);
    json.endArray().field("notice", input.notice).key("hits").beginArray();
    for (std::int64_t i = first; i <= last; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // Same order mapping as the HTML rows; number is the 1-based list position i + 1.
        const TSearchHit& hit = hits[at < input.order.size() ? input.order[at] : at];
        writeHit(json, hit, i + 1, input);
    }
    json.endArray().endObject();
    return json.take();
}
