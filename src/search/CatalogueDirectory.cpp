#include "search/CatalogueDirectory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <exception>

#include "indexfiles/IndexFileNames.h"
#include "query/ProblemLog.h"

namespace {

TCatalogue readCatalogue(const std::string& indexRoot, std::string directory) {
    TCatalogue catalogue;
    catalogue.directory = std::move(directory);
    const std::string file = indexRoot + catalogue.directory + "/" + kIndexInfoFileName;
    try {
        ReadIndexInfo(file, catalogue.info);
    } catch (const std::exception& e) {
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
    std::vector<std::string> names;
    DIR* dir = ::opendir(indexRoot.empty() ? "." : indexRoot.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;  // hidden, "." and ".."
        bool isDirectory = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat st {};
            isDirectory =
                ::stat((indexRoot + entry->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (isDirectory) names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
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
        if (directory == name) return readCatalogue(indexRoot, std::move(directory));
    }
    return std::nullopt;
}
