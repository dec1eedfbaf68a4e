#include "search/CatalogueChoice.h"

#include <algorithm>
#include <exception>

#include "indexfiles/IndexFileNames.h"
#include "indexfiles/IndexInfo.h"
#include "query/IndexCache.h"
#include "query/IndexDirectories.h"
#include "search/PageText.h"

namespace {

bool holds(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The IndexName of a catalogue; empty when its INDEX.IDX cannot be read.
std::string indexNameOf(const std::string& indexRoot, const std::string& directory,
                        TIndexCache* cache) {
    if (cache != nullptr) {
        if (const auto cached = cache->Find(indexRoot, directory)) return cached->info.IndexName;
    }
    try {
        TIndexInfo info;
        ReadIndexInfo(indexRoot + directory + "/" + kIndexInfoFileName, info);
        return info.IndexName;
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

TCatalogueChoice ChooseCatalogues(const std::string& indexRoot,
                                  const std::vector<std::string>& names) {
    TCatalogueChoice choice;
    if (names.empty()) return choice;
    const std::vector<std::string> present = ListIndexDirectories(indexRoot);
    for (const std::string& name : names) {
        const bool known = IsIndexDirectoryName(name) && holds(present, name);
        std::vector<std::string>& into = known ? choice.known : choice.unknown;
        if (!holds(into, name)) into.push_back(name);
    }
    return choice;
}

std::string UnknownCataloguesNotice(const std::vector<std::string>& unknown) {
    if (unknown.empty()) return {};
    std::string notice =
        unknown.size() == 1 ? "Unknown catalogue ignored: " : "Unknown catalogues ignored: ";
    for (std::size_t i = 0; i < unknown.size(); ++i) {
        if (i > 0) notice += ", ";
        notice += unknown[i];
    }
    return notice;
}

std::string CatalogueChoiceFields(const std::string& indexRoot,
                                  const std::vector<std::string>& chosen, TIndexCache* cache) {
    // Changes since the search are seen here too.
    if (cache != nullptr) cache->BeginSearch(indexRoot);
    const std::shared_ptr<const std::vector<std::string>> listing =
        IndexDirectoriesOf(indexRoot, cache);
    const std::vector<std::string>& present = *listing;
    if (present.size() < 2) return {};
    std::string fields;
    for (const std::string& directory : present) {
        const std::string indexName = indexNameOf(indexRoot, directory, cache);
        std::string label = indexName.empty() ? directory : indexName;
        if (!indexName.empty() && indexName != directory) label += " (" + directory + ")";
        fields += "<label><input type=\"checkbox\" name=\"catalogue\" value=\"" +
                  HtmlEscape(directory) + "\"" + (holds(chosen, directory) ? " checked" : "") +
                  "> " + HtmlEscape(label) + "</label>\n";
    }
    return fields;
}
