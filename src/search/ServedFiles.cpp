#include "search/ServedFiles.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "indexfiles/IndexFileNames.h"
#include "indexfiles/IndexInfo.h"
#include "text/PathText.h"

namespace {

constexpr std::size_t kMaxCatalogueName = 255;

std::optional<std::string> realPath(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos) return std::nullopt;
    const std::unique_ptr<char, decltype(&std::free)> resolved(
        ::realpath(std::string(path).c_str(), nullptr), &std::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

}  // namespace

bool IsCatalogueName(std::string_view name) {
    return !name.empty() && name.size() <= kMaxCatalogueName && name.front() != '.' &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string CatalogueDirectory(const TGatewaySettings& settings, std::string_view name) {
    return AddTrailingBackslash(settings.INDEX_DIR) + std::string(name) + "/";
}

std::optional<std::string> ResolveRoot(std::string_view rootDir) {
    std::optional<std::string> root = realPath(rootDir);
    struct stat info {};
    if (!root || ::stat(root->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    return root;
}

std::optional<std::string> CatalogueRoot(const TGatewaySettings& settings, std::string_view name) {
    if (!IsCatalogueName(name)) return std::nullopt;
    TIndexInfo info;
    try {
        ReadIndexInfo(CatalogueDirectory(settings, name) + kIndexInfoFileName, info);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return ResolveRoot(info.RootDir);
}

bool LiesBelow(std::string_view root, std::string_view path) {
    if (root.empty() || !path.starts_with(root)) return false;
    if (root.back() == '/') return path.size() > root.size();
    return path.size() > root.size() + 1 && path[root.size()] == '/';
}

std::optional<std::string> ServableFilePath(const std::string& root, std::string_view path) {
    // A relative path would be taken from the working directory.
    if (!path.starts_with('/')) return std::nullopt;
    std::optional<std::string> resolved = realPath(path);
    if (!resolved || !LiesBelow(root, *resolved)) return std::nullopt;
    struct stat info {};
    if (::stat(resolved->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return resolved;
}
