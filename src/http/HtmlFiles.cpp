#include "http/HtmlFiles.h"

#include <stdlib.h>

#include <memory>

#include "shell/ProgramPaths.h"

namespace {

// The canonical path, or empty when it cannot be resolved (missing, unreadable).
std::string realPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr),
                                                            &::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

}  // namespace

std::string StartPagePath(const TGatewaySettings& settings) {
    return ResolveDotPath(AddTrailingBackslash(settings.HTML_DIR)) + "index.html";
}

std::string_view FileNamePart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string ImageFilePath(const TGatewaySettings& settings, std::string_view requestPath) {
    if (!requestPath.empty() && (requestPath.front() == '/' || requestPath.front() == '\\')) {
        requestPath.remove_prefix(1);
    }
    return AddTrailingBackslash(settings.HTML_DIR) + std::string(requestPath);
}

bool StaysInsideHtmlDir(const TGatewaySettings& settings, const std::string& file) {
    if (file.find('\0') != std::string::npos) return false;
    const std::string realFile = realPath(file);
    if (realFile.empty()) return true;
    const std::string realDir = realPath(settings.HTML_DIR.empty() ? "." : settings.HTML_DIR);
    if (realDir.empty()) return false;
    if (realDir == "/") return true;
    return realFile.size() > realDir.size() && realFile.starts_with(realDir) &&
           realFile[realDir.size()] == '/';
}
