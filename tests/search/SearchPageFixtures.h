#pragma once
// Small catalogues and hand-made hits for the search page tests.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/CatalogueWriter.h"
#include "indexfiles/DosDateTime.h"
#include "indexfiles/IndexInfo.h"
#include "query/CandidateList.h"
#include "query/HitList.h"
#include "search/GatewaySettings.h"

struct TTestDoc {
    std::string path{};
    std::vector<std::pair<std::string, std::uint8_t>> keywords{};
    std::string extract{};
    std::uint32_t size = 1234;
    std::uint32_t dosDateTime = PackDosDateTime(2003, 4, 5, 0, 0, 0);
    char flag = 'F';
};

// One index directory holding `docs`, document numbers in their order.
inline void WriteTestIndex(const std::filesystem::path& dir, const std::vector<TTestDoc>& docs,
                           const std::string& indexName = "Disk") {
    TIndexInfo info;
    info.IndexName = indexName;
    info.MediumType = "CD";
    TCatalogueWriter writer(dir, info);
    for (const TTestDoc& doc : docs) {
        std::vector<TKeywordOccurrence> keywords;
        for (const auto& [keyword, rank] : doc.keywords) keywords.push_back({keyword, rank});
        writer.AddDocument({doc.path, doc.dosDateTime, doc.size, doc.flag, keywords, doc.extract});
    }
    writer.Finish();
}

// Search page settings over `root`: indexes in root/index, templates in root/html
// (created), 20 rows a page, level 2.
inline void SetPageSettings(TGatewaySettings& settings, const std::filesystem::path& root) {
    settings.INDEX_DIR = (root / "index").string();
    settings.HTML_DIR = (root / "html").string();
    settings.DISPLAY_COUNT = 20;
    settings.SEARCH_LEVEL = 2;
    std::filesystem::create_directories(settings.HTML_DIR);
}

// A hit as the engine gives it, with the index it comes from.
struct TTestHit {
    std::string path;
    std::uint8_t rank = kFileNameRank;
    std::uint32_t dosDateTime = PackDosDateTime(2003, 4, 5, 0, 0, 0);
    std::int32_t size = 1234;
    std::string indexName = "Disk";
    std::uint32_t document = 0;  // from 0
    std::string indexDir = "disk1";
};

// Adds `h` to `hits` with a source of its own; dates read "dd.mm.yyyy".
inline bool AddTestHit(THitList& hits, const TTestHit& h) {
    const THitSource* source =
        hits.AddSource({h.indexDir, h.indexName, "CD", 0, "dd.mm.yyyy", "hh:nn:ss"});
    return hits.Add({h.path, source, h.dosDateTime, h.size, h.document, h.rank, 'F'});
}
