/*
 * Reads whole files or streams into strings and writes strings to standard output, turning each
 * failure into a std::runtime_error whose message reads "cannot <action> <what>: <reason>".
 * ReadFile opens the file and closes it on return, while ReadAll only reads a stream it does not
 * own.
 */
#include "BinaryIo.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

std::runtime_error ioError(std::string_view action, std::string_view what, int error) {
    return std::runtime_error("cannot " + std::string(action) + " " + std::string(what) + ": " +
                              std::strerror(error));
}

}  // namespace

std::string ReadAll(std::FILE* file, std::string_view what) {
    std::string bytes;
    char buffer[1 << 16];
    while (true) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
        bytes.append(buffer, got);
        // A short chunk means end of file or an error, and ferror below tells which; a file of
        // exactly 65536 bytes takes a second, empty read before the loop ends.
        if (got < sizeof buffer) break;
    }
    if (std::ferror(file)) throw ioError("read", what, errno);
    return bytes;
}

std::string ReadFile(const std::string& path) {
    // Cleared so that an fopen failure that sets no errno reports no stale reason.
    errno = 0;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file) throw ioError("open", path, errno);
    return ReadAll(file.get(), path);
}

void WriteStdout(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0)
        throw ioError("write", "standard output", errno);
}
