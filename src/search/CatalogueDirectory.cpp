/*
 * Lists the catalogue directories and reads each one's index info. An unreadable info file is
 * reported and left at defaults instead of failing the whole list. FindCatalogue reads only a
 * listed directory whose name equals the request, so request text never becomes part of a path.
 */
#include "search/CatalogueDirectory.h"

#include <exception>

#include "indexfiles/IndexFileNames.h"
#include "query/IndexDirectories.h"
#include "query/ProblemLog.h"

namespace {

TCatalogue readCatalogue(const std::string& indexRoot, std::string directory) {
    TCatalogue catalogue;
    catalogue.directory = std::move(directory);
    const std::string file = indexRoot + catalogue.directory + "/" + kIndexInfoFileName;
    try {
        ReadIndexInfo(file, catalogue.info);
    } catch (const std::exception& e) {
        // The info is reset so that no partly read values remain next to the report.
        catalogue.info = TIndexInfo{};
        ReportProblem("Catalogues: " + file,
                      std::string("Catalogues: Can't read the index info: ") + e.what());
    }
    return catalogue;
}

}  // namespace

const std::string& TCatalogue::ShownName() const {
    return info.IndexName.empty() ? directory : info.IndexName;
}

std::vector<std::string> ListCatalogueDirectories(const std::string& indexRoot) {
    return ListIndexDirectories(indexRoot);
}

std::vector<TCatalogue> ReadCatalogues(const std::string& indexRoot) {
    std::vector<TCatalogue> catalogues;
    for (std::string& name : ListCatalogueDirectories(indexRoot)) {
        catalogues.push_back(readCatalogue(indexRoot, std::move(name)));
    }
    return catalogues;
}

std::optional<TCatalogue> FindCatalogue(const std::string& indexRoot, std::string_view name) {
    for (std::string& directory : ListCatalogueDirectories(indexRoot)) {
        // The path is built from the listed name, not from `name`.
        if (directory == name) return readCatalogue(indexRoot, std::move(directory));
    }
    return std::nullopt;
}
