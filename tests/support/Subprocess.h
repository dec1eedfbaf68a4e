#pragma once
// Runs a program for tests: stdin from a byte string, stdout and stderr captured
// whole (through temporary files, so large outputs cannot stall on a pipe).
// Header-only.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ProcessResult {
    int exitCode = -1;  // 128 + signal number when killed by a signal
    std::string out;
    std::string err;
};

namespace subprocess_detail {

inline std::filesystem::path tempFile(std::string_view contents) {
    std::string pattern = (std::filesystem::temp_directory_path() / "gate-test-XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return {};
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = write(fd, contents.data() + done, contents.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    return pattern;
}

inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace subprocess_detail

// Runs argv[0] (searched in PATH when it has no slash) with the given arguments.
inline ProcessResult RunProcess(const std::vector<std::string>& argv, std::string_view input = {}) {
    using namespace subprocess_detail;
    const auto in = tempFile(input), out = tempFile({}), err = tempFile({});
    ProcessResult result;
    const pid_t pid = fork();
    if (pid == 0) {
        const int fdIn = open(in.c_str(), O_RDONLY);
        const int fdOut = open(out.c_str(), O_WRONLY | O_TRUNC);
        const int fdErr = open(err.c_str(), O_WRONLY | O_TRUNC);
        if (fdIn < 0 || fdOut < 0 || fdErr < 0) _exit(127);
        dup2(fdIn, 0);
        dup2(fdOut, 1);
        dup2(fdErr, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    if (pid > 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.out = slurp(out);
        result.err = slurp(err);
    }
    std::error_code ignored;
    for (const auto& p : {in, out, err}) std::filesystem::remove(p, ignored);
    return result;
}

// The full path of `program` in PATH, if it is there and executable.
inline std::optional<std::filesystem::path> FindInPath(std::string_view program) {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/bin:/bin";
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        const std::filesystem::path candidate =
            std::filesystem::path(std::string(dirs.substr(0, colon))) / std::string(program);
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    return std::nullopt;
}
