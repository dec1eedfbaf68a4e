/*
 * Wraps one accepted socket for a request thread. Send and SendFile block until the socket takes
 * everything. After KeepUnsent they instead keep in unsent_ and fileTail_ whatever a non-blocking
 * send could not take. Once bytes are kept, later bytes queue behind them and a later file tail
 * replaces the kept one, so TakeUnsent's bytes must go out before TakeFileTail's. FinishSending
 * half-closes and drains input before the destructor closes the socket, unless Release handed the
 * socket out.
 */
#include "http/Connection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

// For example, 2500 ms gives 2 s and 500000 us.
timeval toTimeval(std::chrono::milliseconds timeout) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    return tv;
}

}  // namespace

TConnection::~TConnection() {
    CloseFileTail(fileTail_);
    if (handle_ >= 0) ::close(handle_);
}

void TConnection::SetSendTimeout(std::chrono::milliseconds timeout) {
    const timeval tv = toTimeval(timeout);
    ::setsockopt(handle_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool TConnection::Send(std::string_view bytes) {
    // Bytes already kept must reach the wire first, so new bytes queue behind them without a send.
    if (!unsent_.empty()) {
        unsent_.append(bytes);
        return true;
    }
    while (!bytes.empty()) {
        const ssize_t sent = ::send(handle_, bytes.data(), bytes.size(),
                                    MSG_NOSIGNAL | (keepUnsent_ ? MSG_DONTWAIT : 0));
        if (sent < 0) {
            if (errno == EINTR) continue;
            // EAGAIN means a full buffer to keep only in keep mode; when blocking, it means the
            // send time-out passed, and that counts as failure.
            if (keepUnsent_ && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                unsent_.assign(bytes);
                return true;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

bool TConnection::SendFile(TFileTail tail) {
    if (keepUnsent_ && !unsent_.empty()) {
        CloseFileTail(fileTail_);
        fileTail_ = tail;
        return true;
    }
    const TTailProgress progress = SendFileTail(handle_, tail);
    // A blocked tail is kept, already moved past what sendfile took. Every other outcome closes
    // the file here, whether or not it was all sent.
    if (progress == TTailProgress::Blocked && keepUnsent_) {
        CloseFileTail(fileTail_);
        fileTail_ = tail;
        return true;
    }
    CloseFileTail(tail);
    return progress == TTailProgress::Done;
}

void TConnection::SetBlocking() {
    const int flags = ::fcntl(handle_, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) != 0) ::fcntl(handle_, F_SETFL, flags & ~O_NONBLOCK);
}

bool TConnection::HasPendingInput() const {
    char byte;
    return ::recv(handle_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

bool TConnection::ClientEnded() const {
    char byte;
    return ::recv(handle_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

void TConnection::FinishSending(std::size_t maxBytes, std::chrono::milliseconds timeout) {
    ::shutdown(handle_, SHUT_WR);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[4096];
    std::size_t drained = 0;
    while (drained < maxBytes) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd wait{handle_, POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t got = ::recv(handle_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (got <= 0) break;
        // The last read may pass maxBytes by less than one 4096-byte buffer.
        drained += static_cast<std::size_t>(got);
    }
}

// handle_ becomes -1, so the destructor leaves the returned socket open.
int TConnection::Release() {
    const int handle = handle_;
    handle_ = -1;
    return handle;
}
