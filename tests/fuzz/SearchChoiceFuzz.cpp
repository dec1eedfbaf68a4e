// Arbitrary bytes as the fields of our own (catalogue, sort, count), as hits to
// order, and as extracts and texts for the JSON answer: nothing outside the
// index root is named, orders are permutations, JSON strings are valid UTF-8
// without raw controls, highlights stay inside their extract.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/FormDecoding.h"
#include "indexfiles/DosDateTime.h"
#include "query/IndexDirectories.h"
#include "search/HitOrder.h"
#include "search/SearchJson.h"
#include "text/JsonWriter.h"
#include "text/ValidUtf8.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void checkJsonText(std::string_view json) {
    check(ValidUtf8(json) == json);
    for (const char c : json) check(static_cast<unsigned char>(c) >= 0x20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const TSearchForm form = ParseSearchForm(input, false);
    check(form.catalogue.size() <= kMaxChosenCatalogues);
    check(form.count >= 0);
    for (const std::string& name : form.catalogue) {
        check(!name.empty());
        if (IsIndexDirectoryName(name)) {
            check(name.find('/') == std::string::npos && name.find('\0') == std::string::npos);
            check(name != "." && name != "..");
        }
    }
    check(ParseHitSort(HitSortName(form.sort)) == form.sort);

    // Lines of the input as hits, their first bytes giving rank, date and size:
    // every order is a permutation.
    THitList hits;
    const THitSource* source = hits.AddSource({"d", "n", "CD", 0, "dd.mm.yyyy", "hh:nn:ss"});
    std::size_t start = 0;
    while (start < input.size() && hits.Count() < 64) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        const std::string line(input.substr(start, end - start));
        const auto byte = [&line](std::size_t i) {
            return i < line.size() ? static_cast<unsigned char>(line[i]) : 0;
        };
        TSearchHit hit;
        hit.path = line;
        hit.source = source;
        hit.rank = static_cast<std::uint8_t>(byte(0) % (kDirectoryNameRank + 1));
        hit.dosDateTime = PackDosDateTime(1980 + byte(1) % 100, 1 + byte(2) % 12, 1 + byte(3) % 28,
                                          byte(4) % 24, byte(5) % 60, byte(6) % 60);
        hit.size = static_cast<std::int32_t>(byte(7) << 24 | byte(8) << 16 | byte(9));
        hits.Add(std::move(hit));
        start = end + 1;
    }
    for (int s = 0; s <= static_cast<int>(THitSort::Path); ++s) {
        std::vector<std::size_t> order = HitOrder(hits, static_cast<THitSort>(s));
        check(order.size() == hits.Count());
        std::sort(order.begin(), order.end());
        for (std::size_t i = 0; i < order.size(); ++i) check(order[i] == i);
    }

    // Spans from the input's own bytes.
    std::vector<TTextSpan> spans;
    for (std::size_t i = 0; i + 1 < input.size() && spans.size() < 16; i += 2) {
        spans.push_back(
            {static_cast<unsigned char>(input[i]), static_cast<unsigned char>(input[i + 1])});
    }
    const TPlainExtract plain = PlainExtract(input, spans);
    check(ValidUtf8(plain.text) == plain.text);
    for (const TTextSpan& span : plain.highlights) {
        check(span.begin < span.end && span.end <= plain.text.size());
    }

    JsonWriter json;
    json.beginObject().field("text", input).key("hits").beginArray();
    for (std::size_t i = 0; i < hits.Count(); ++i) json.string(hits[i].path);
    json.endArray().field("link", GatewayLink(input, "/root")).endObject();
    checkJsonText(json.text());
    return 0;
}
