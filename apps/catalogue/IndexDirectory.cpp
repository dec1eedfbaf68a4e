/*
 * Resolves the paths of index files, parses the DIR and N operands shared by the record commands,
 * and runs an inspection body. The body's text reaches standard output only when the whole body
 * has succeeded. Every failure becomes a one-line message on stderr and exit status 1.
 */
#include "IndexDirectory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <stdexcept>

#include "BinaryIo.h"
#include "Command.h"
#include "text/TerminalText.h"

namespace {

[[noreturn]] void CannotOpen(const std::string& path, int error) {
    throw std::runtime_error("cannot open " + path + ": " + std::strerror(error));
}

}  // namespace

std::string IndexFilePath(std::string_view dir, std::string_view name) {
    const std::string dirPath(dir);
    struct stat st;
    if (::stat(dirPath.c_str(), &st) != 0) CannotOpen(dirPath, errno);
    // stat follows links, so a symbolic link to a directory is accepted; anything else is reported
    // with the reason of ENOTDIR.
    if (!S_ISDIR(st.st_mode)) CannotOpen(dirPath, ENOTDIR);
    std::string path = dirPath;
    // A trailing slash is not doubled: "idx/" and "idx" both give "idx/NAME".
    if (!path.ends_with('/')) path += '/';
    path += name;
    if (::stat(path.c_str(), &st) != 0) CannotOpen(path, errno);
    return path;
}

std::optional<std::int32_t> ParseRecordNumber(std::string_view text) {
    // With ten digits at most, value cannot overflow int64 while it accumulates, so the single
    // check below catches everything above 2147483647, e.g. "4294967296".
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

TRecordArguments ParseRecordArguments(std::string_view command,
                                      std::span<const std::string_view> args) {
    TRecordArguments parsed;
    const std::string name(command);
    if (args.size() != 2) {
        parsed.usageStatus = UsageError(name + " takes DIR and N");
    } else if (args[0].size() > 1 && args[0][0] == '-') {
        parsed.usageStatus = UsageError("unknown option '" + std::string(args[0]) + "'");
    } else if (const auto number = ParseRecordNumber(args[1])) {
        parsed.dir = args[0];
        parsed.number = *number;
    } else {
        parsed.usageStatus = UsageError("N must be a number from 0 to 2147483647, not '" +
                                        std::string(args[1]) + "'");
    }
    return parsed;
}

int RunInspection(const std::function<std::string()>& body) {
    try {
        // A record's bytes go to a pipe as they are, to a terminal made safe.
        const std::string text = body();
        // Nothing is written until body has returned, so a throw leaves stdout empty.
        WriteStdout(::isatty(STDOUT_FILENO) ? TerminalSafe(text, true) : text);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return kExitFailure;
    }
    return kExitOk;
}
