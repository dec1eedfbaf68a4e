/*
 * Splits and builds '/'-separated paths as plain byte strings, without touching the file system.
 */
#include "text/PathText.h"

std::string DirectoryPart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    // A path like "/x.log" keeps its root, so it does not come back empty.
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string AddTrailingBackslash(std::string_view path) {
    std::string result(path);
    if (!result.empty() && result.back() != '/') result += '/';
    return result;
}

std::string ResolveDotPath(std::string_view path, std::string_view programDirectory) {
    // "./" alone is only two characters, so it comes back unchanged.
    if (path.size() <= 2 || path[0] != '.' || (path[1] != '/' && path[1] != '\\')) {
        return std::string(path);
    }
    std::string result(programDirectory);
    // The separator is added only when missing, so "/opt/" and "x/y" give "/opt/x/y".
    if (result.empty() || result.back() != '/') result += '/';
    result.append(path.substr(2));
    return result;
}
