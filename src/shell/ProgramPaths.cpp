#include "shell/ProgramPaths.h"

#include <unistd.h>

#include <vector>

std::string ExecutablePath() {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
        if (buffer.size() >= (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
}

const std::string& ProgramDirectory() {
    static const std::string directory = [] {
        const std::string exe = ExecutablePath();
        return exe.empty() ? std::string(".") : DirectoryPart(exe);
    }();
    return directory;
}

std::string DirectoryPart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string AddTrailingBackslash(std::string_view path) {
    std::string result(path);
    if (!result.empty() && result.back() != '/') result += '/';
    return result;
}

std::string ResolveDotPath(std::string_view path, std::string_view programDirectory) {
    if (path.size() <= 2 || path[0] != '.' || (path[1] != '/' && path[1] != '\\')) {
        return std::string(path);
    }
    std::string result(programDirectory);
    if (result.empty() || result.back() != '/') result += '/';
    result.append(path.substr(2));
    return result;
}

std::string ResolveDotPath(std::string_view path) {
    return ResolveDotPath(path, ProgramDirectory());
}
