#include "http/HtmlFiles.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>

namespace {

std::string addTrailingSlash(std::string_view path) {
    std::string out(path);
    if (!out.empty() && out.back() != '/') out += '/';
    return out;
}

std::string programDirectory() {
    std::string exe(PATH_MAX, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
    if (n <= 0) return ".";
    exe.resize(static_cast<std::size_t>(n));
    const std::size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : exe.substr(0, slash);
}

std::string resolveDotPath(std::string_view path) {
    if (path.size() <= 2 || path[0] != '.' || (path[1] != '/' && path[1] != '\\')) {
        return std::string(path);
    }
    return addTrailingSlash(programDirectory()) + std::string(path.substr(2));
}

// The canonical path, or empty when it cannot be resolved (missing, unreadable).
std::string realPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr),
                                                            &::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

}  // namespace

std::string StartPagePath(const TGatewaySettings& settings) {
    return resolveDotPath(addTrailingSlash(settings.HTML_DIR)) + "index.html";
}

std::string_view FileNamePart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string ImageFilePath(const TGatewaySettings& settings, std::string_view requestPath) {
    if (!requestPath.empty() && (requestPath.front() == '/' || requestPath.front() == '\\')) {
        requestPath.remove_prefix(1);
    }
    return addTrailingSlash(settings.HTML_DIR) + std::string(requestPath);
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
