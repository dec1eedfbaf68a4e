#include "indexfiles/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <system_error>

namespace {

std::string errorText(int code, std::string_view fileName) {
    std::string text = std::generic_category().message(code);
    text += ": ";
    text += fileName;
    return text;
}

// Reads up to `want` bytes of the regular file `fd` into `buf`, at `offset` or,
// when offset is negative, from the current position. `*done` receives the number
// of bytes that arrived; the result is 0, or the errno value of a failed read.
int readFully(int fd, char* buf, long long want, long long offset, long long* done) {
    long long got = 0;
    int err = 0;
    while (got < want) {
        ssize_t r = offset < 0 ? ::read(fd, buf + got, static_cast<size_t>(want - got))
                               : ::pread(fd, buf + got, static_cast<size_t>(want - got),
                                         static_cast<off_t>(offset + got));
        if (r < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        if (r == 0) break;
        const long long asked = want - got;
        got += r;
        // A regular file reads short only at its end.
        if (r < asked) break;
    }
    *done = got;
    return err;
}

}  // namespace

EInOutError::EInOutError(int code, std::string_view fileName)
    : std::runtime_error(errorText(code, fileName)), code_(code) {}

int OpenRegularFile(const std::string& fileName, std::int64_t* size) {
    return OpenRegularFileAt(AT_FDCWD, fileName, fileName, size);
}

int OpenRegularFileAt(int dirFd, const std::string& fileName, const std::string& shownName,
                      std::int64_t* size) {
    int fd;
    do {
        // O_NONBLOCK so that opening a FIFO with no writer returns at once; such
        // files are rejected right after by their type.
        fd = ::openat(dirFd, fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw EInOutError(errno, shownName);
    struct stat st;
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    else if (!S_ISREG(st.st_mode))
        err = EINVAL;
    if (err != 0) {
        ::close(fd);
        throw EInOutError(err, shownName);
    }
    if (size != nullptr) *size = static_cast<std::int64_t>(st.st_size);
    return fd;
}

void LoadFileToString(const std::string& fileName, std::string& data) {
    if (fileName.empty()) return;
    int fd;
    std::int64_t size = 0;
    try {
        fd = OpenRegularFile(fileName, &size);
    } catch (const EInOutError&) {
        return;
    }
    try {
        std::string buf(static_cast<std::size_t>(size), '\0');
        long long done = 0;
        readFully(fd, buf.data(), static_cast<long long>(buf.size()), -1, &done);
        buf.resize(static_cast<std::size_t>(done));
        data = std::move(buf);
    } catch (const std::exception&) {
        // No buffer for that size (bad_alloc, length_error): as if the open failed.
    }
    ::close(fd);
}

void ReadFileSliceAt(int fd, const std::string& fileName, std::int32_t offset, std::int32_t count,
                     std::string& data) {
    if (offset > 2) offset -= 2;
    if (offset < 0) throw EInOutError(EINVAL, fileName);
    if (count <= 0) {
        data.clear();
        return;
    }
    // No size query: a read past the end comes back short. The buffer grows with
    // the bytes that arrive, so a huge count from a damaged index costs only what
    // the file holds.
    constexpr long long kFirstRead = 64 * 1024;
    std::string buf;
    long long got = 0;
    while (got < count) {
        const long long step = std::min<long long>(count - got, std::max(got, kFirstRead));
        buf.resize(static_cast<std::size_t>(got + step));
        long long done = 0;
        if (int err = readFully(fd, buf.data() + got, step, offset + got, &done); err != 0)
            throw EInOutError(err, fileName);
        got += done;
        if (done < step) break;
    }
    buf.resize(static_cast<std::size_t>(got));
    data = std::move(buf);
}
