// Arbitrary queries through whole searches over a small catalogue: two indexes
// written once per process, one of them with a document whose date is invalid.
// The first input byte picks the matching mode, the kinds and the hit limit; the
// rest is the query. The hit list must stay sorted, unique and within the limit.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "catalogue/CatalogueWriter.h"
#include "indexfiles/DosDateTime.h"
#include "query/HitList.h"
#include "query/TIndexerFinder.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void writeIndex(const std::filesystem::path& dir, bool withBadDate) {
    TIndexInfo info;
    info.IndexName = dir.filename().string();
    TCatalogueWriter writer(dir, info);
    const char* words[] = {"alpha",   "Alpha", "beta", "report",           "reports",
                           "x",       "a.b",   "1.5",  "mail@example.com", "Gamma?",
                           "zeta-eta"};
    const std::uint32_t good = PackDosDateTime(2004, 5, 6, 7, 8, 10);
    for (std::uint32_t n = 0; n < 40; ++n) {
        std::vector<TKeywordOccurrence> keywords;
        for (std::uint32_t k = 0; k < 11; ++k) {
            if ((n + k) % 3 == 0) {
                keywords.push_back({words[k], static_cast<std::uint8_t>((n * 7 + k) % 102)});
            }
        }
        const std::string path = "C:\\dir " + std::to_string(n % 5) + "\\file" + std::to_string(n) +
                                 (n % 2 ? ".txt" : ".DOC");
        const std::uint32_t date = withBadDate && n == 20 ? 0 : good + n * 0x10000u;
        writer.AddDocument({path, date, n * 1000u, n % 4 ? 'F' : 'D', keywords, {}});
    }
    writer.Finish();
}

const std::string& indexRoot() {
    static TTempDir dir("search-fuzz");
    static const bool written = [] {
        writeIndex(dir.Path() / "one", false);
        writeIndex(dir.Path() / "two", true);
        return true;
    }();
    (void)written;
    static const std::string root = dir.Path().string() + "/";
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 4096) return 0;
    const std::uint8_t modes = data[0];
    const std::string query(reinterpret_cast<const char*>(data) + 1, size - 1);

    TSearchOptions options;
    options.indexRoot = indexRoot();
    options.caseSensitive = modes & 1;
    options.prefixMatch = modes & 2;
    options.totalSearch = modes & 4;
    options.kinds = {!(modes & 8), !(modes & 16), !(modes & 32)};
    options.hitLimit = (modes >> 6) * 7;  // 0, 7, 14, 21
    const TSearchResult found = TIndexerFinder(options).Search(query);

    const THitList& hits = found.hits;
    check(static_cast<std::int64_t>(hits.Count()) <= options.hitLimit);
    check(found.candidateTotal >= 0);
    for (std::size_t i = 1; i < hits.Count(); ++i) {
        check(CompareHits(hits[i - 1], hits[i]) < 0);
        check(CompareHitLines(HitLineText(hits[i - 1]), HitLineText(hits[i])) < 0);
    }
    return 0;
}
