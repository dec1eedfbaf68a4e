/*
 * Moves a file's remaining range to a socket with sendfile, advancing the tail as it goes so a
 * blocked send can resume later from the same struct.
 */
#include "http/FileTail.h"

#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// The most one sendfile call moves (the kernel's own cap).
constexpr std::uint64_t kMaxSendfileBytes = 0x7ffff000;

}  // namespace

TTailProgress SendFileTail(int socket, TFileTail& tail) {
    while (tail.left > 0) {
        // A local offset leaves the file's own position untouched; tail.offset is moved on by the
        // count sent.
        auto offset = static_cast<off_t>(tail.offset);
        const ssize_t sent =
            ::sendfile(socket, tail.file, &offset,
                       static_cast<std::size_t>(std::min(tail.left, kMaxSendfileBytes)));
        if (sent < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return TTailProgress::Blocked;
            return TTailProgress::Failed;
        }
        // Zero bytes sent while bytes are left means the file ended early.
        if (sent == 0) return TTailProgress::Failed;
        tail.offset += static_cast<std::uint64_t>(sent);
        tail.left -= static_cast<std::uint64_t>(sent);
    }
    return TTailProgress::Done;
}

void CloseFileTail(TFileTail& tail) {
    if (tail.file >= 0) ::close(tail.file);
    tail = TFileTail{};
}
