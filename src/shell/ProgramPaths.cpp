/*
 * Reads the executable's path from /proc/self/exe and derives, once, the directory against which
 * "./" settings resolve.
 */
#include "shell/ProgramPaths.h"

#include <unistd.h>

#include <vector>

std::string ExecutablePath() {
    std::vector<char> buffer(256);
    for (;;) {
        // readlink adds no terminator and truncates silently, so a result filling the buffer may
        // be cut. The buffer doubles from 256 up to 1 MiB, then the path counts as unreadable.
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
        if (buffer.size() >= (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
}

const std::string& ProgramDirectory() {
    // A function-local static, so it is computed on the first call only.
    static const std::string directory = [] {
        const std::string exe = ExecutablePath();
        return exe.empty() ? std::string(".") : DirectoryPart(exe);
    }();
    return directory;
}

std::string ResolveDotPath(std::string_view path) {
    return ResolveDotPath(path, ProgramDirectory());
}
