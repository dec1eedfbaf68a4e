/*
 * Collects appended bytes in a 64 KiB string buffer and writes them to a descriptor opened
 * write-only, created or truncated. Close flushes and closes at most once and reports failures.
 * The destructor does the same but swallows write errors.
 */
#include "indexfiles/OutputFile.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include "indexfiles/FileRead.h"

TOutputFile::TOutputFile(std::string path) : path_(std::move(path)) {
    do {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) throw EInOutError(errno, path_);
    buffer_.reserve(kBufferSize);
}

TOutputFile::~TOutputFile() {
    if (fd_ < 0) return;
    try {
        flush();
    } catch (const EInOutError&) {
    }
    ::close(fd_);
}

void TOutputFile::Append(std::string_view bytes) {
    // Flushing first when the new bytes would overflow keeps everything already buffered ahead of
    // them in the file.
    if (buffer_.size() + bytes.size() > kBufferSize) flush();
    // A piece of at least the buffer size bypasses the buffer and is written at once; the flush
    // above has already emptied the buffer whenever it held bytes.
    if (bytes.size() >= kBufferSize)
        writeAll(bytes);
    else
        buffer_ += bytes;
}

void TOutputFile::Close() {
    if (fd_ < 0) return;
    flush();
    const int fd = fd_;
    // fd_ is cleared before close runs, so a throwing close still leaves the object closed and the
    // destructor does not close the descriptor again.
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) throw EInOutError(errno, path_);
}

void TOutputFile::flush() {
    writeAll(buffer_);
    buffer_.clear();
}

void TOutputFile::writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t w = ::write(fd_, bytes.data(), bytes.size());
        if (w < 0) {
            if (errno == EINTR) continue;
            throw EInOutError(errno, path_);
        }
        bytes.remove_prefix(static_cast<std::size_t>(w));
    }
}
