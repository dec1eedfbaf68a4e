#pragma once
// Small catalogues and hand-made hit lines for the search page tests.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/CatalogueWriter.h"
#include "indexfiles/DosDateTime.h"
#include "indexfiles/IndexInfo.h"
#include "query/CandidateList.h"
#include "shell/GatewaySettings.h"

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

// A TSearchHit line as the engine writes it.
struct THitLineParts {
    std::string path;
    std::string rank = "100";
    std::string date = "05.04.2003";
    std::string size = "1234";
    std::string indexName = "Disk";
    std::string document = "1";  // document number + 1
    std::string indexDir = "disk1";
};

inline std::string HitLine(const THitLineParts& h) {
    std::string key = h.rank;
    key.insert(0, key.size() < 5 ? 5 - key.size() : 0, '0');
    return key.substr(0, 5) + h.path + "|" + h.rank + "|" + h.date + "|" + h.size + "|" +
           h.indexName + "|" + h.document + "|1|F|" + h.indexDir + "|CD|";
}
