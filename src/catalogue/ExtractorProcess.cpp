/*
 * Drives one catalogue-extract child over a socket pair, one document at a time. Send starts the
 * child when none runs, sets the deadline and passes the request. Receive reads a 5-byte header of
 * status and little-endian length, checks it, then reads the body. All reading goes through
 * receive, which holds to that deadline. A timeout, a nonsense answer or a lost child leaves pid_
 * and socket_ reset, so the next Send starts a fresh child.
 */
#include "catalogue/ExtractorProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "catalogue/ExtractorProtocol.h"

extern char** environ;

namespace {

std::uint32_t getU32(const char* at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(at[i]);
    return value;
}

std::string exitText(int status) {
    if (WIFSIGNALED(status))
        return "the reader crashed (" + std::string(::strsignal(WTERMSIG(status))) + ")";
    if (WIFEXITED(status))
        return "the reader ended (status " + std::to_string(WEXITSTATUS(status)) + ")";
    return "the reader ended";
}

}  // namespace

TExtractorProcess::TExtractorProcess(std::string worker, std::chrono::milliseconds timeout)
    : worker_(std::move(worker)), timeout_(timeout) {}

TExtractorProcess::~TExtractorProcess() {
    stop(false);
}

void TExtractorProcess::start() {
    int ends[2];
    // CLOEXEC keeps the parent's end out of the child; dup2 onto standard input drops the flag on
    // the child's copy.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw std::system_error(errno, std::generic_category(), "socketpair");
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {worker_.data(), nullptr};
    pid_t pid = -1;
    // The parent then closes the child's end, so a dead child reads as end of file; posix_spawn
    // returns its error instead of setting errno.
    const int error = ::posix_spawn(&pid, worker_.c_str(), &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (error != 0) {
        ::close(ends[0]);
        throw std::system_error(error, std::generic_category(), worker_);
    }
    pid_ = pid;
    socket_ = ends[0];
}

void TExtractorProcess::stop(bool kill) {
    // Closing the socket first lets an idle worker see the end of the conversation and exit on its
    // own.
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
    if (pid_ < 0) return;
    if (kill) ::kill(pid_, SIGKILL);
    // An idle worker ends when its socket closes; one that does not is killed.
    int status = 0;
    // Waits up to 200 rounds of 10 ms, about 2 s, before killing.
    for (int waited = 0; ::waitpid(pid_, &status, WNOHANG) == 0; ++waited) {
        if (waited == 200) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

void TExtractorProcess::receive(char* out, std::size_t size,
                                std::chrono::steady_clock::time_point deadline) {
    while (size > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Past the deadline, what has arrived is still taken: a worker whose answer
        // waited while an older document was received was not slow.
        pollfd p{socket_, POLLIN, 0};
        // Polls at most 1 s at a time and recomputes the time left each round; a time left at or
        // below 0 polls without waiting.
        const int ready =
            ::poll(&p, 1, static_cast<int>(std::clamp<long long>(left.count(), 0, 1000)));
        if (ready < 0 && errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "poll");
        // Times out only when nothing is ready and the deadline has passed; with timeout_ 30000 ms
        // the reason reads "took longer than 30 s".
        if (ready == 0 && left.count() <= 0) {
            stop(true);
            throw EExtractFailed("took longer than " + std::to_string(timeout_.count() / 1000) +
                                 " s");
        }
        if (ready <= 0) continue;
        const ssize_t n = ::recv(socket_, out, size, 0);
        if (n < 0 && errno == EINTR) continue;
        // End of file or a failed read means the child is gone: it is reaped and its exit status
        // becomes the reason.
        if (n <= 0) {
            int status = 0;
            ::close(socket_);
            socket_ = -1;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
            throw EExtractFailed(exitText(status));
        }
        out += n;
        size -= static_cast<std::size_t>(n);
    }
}

void TExtractorProcess::Send(int fd, EDocumentFormat format, std::size_t maxBytes,
                             unsigned archiveDepth) {
    if (pid_ < 0) start();
    // Busy from here on even if sending fails, so the pool still calls Receive for this document.
    busy_ = true;
    sendFailed_ = false;
    deadline_ = std::chrono::steady_clock::now() + timeout_;
    TExtractRequest request;
    request.format = format;
    // maxBytes is bounded by kMaxAnswerBytes, which also fits it into the request's 32-bit field;
    // the depth is bounded to fit its 8-bit field.
    request.maxBytes = static_cast<std::uint32_t>(std::min<std::size_t>(maxBytes, kMaxAnswerBytes));
    request.archiveDepth = static_cast<std::uint8_t>(std::min(archiveDepth, 255u));
    request.fd = fd;
    format_ = format;
    maxBytes_ = request.maxBytes;
    try {
        SendExtractRequest(socket_, request);
    } catch (const std::system_error&) {
        sendFailed_ = true;  // the worker is gone: Receive tells why
    }
}

std::string TExtractorProcess::Receive() {
    busy_ = false;
    // After a failed send, the read is expected to hit end of file and report the child's exit; a
    // child that still sends a byte is killed.
    if (sendFailed_) {
        char ignored;
        receive(&ignored, 1, deadline_);
        stop(true);
        throw EExtractFailed("the reader did not answer");
    }
    char header[5];
    receive(header, sizeof header, deadline_);
    const std::uint32_t length = getU32(header + 1);
    // A listing holds names besides the text.
    const bool listing = format_ == EDocumentFormat::Archive;
    // A text answer may exceed maxBytes_ by at most 4096 bytes, so with maxBytes_ 1000 a 6000-byte
    // one is nonsense; an archive listing is bound by kMaxAnswerBytes alone.
    if (length > kMaxAnswerBytes || (!listing && length > maxBytes_ + 4096) ||
        (header[0] != kAnswerText && header[0] != kAnswerFailed)) {
        stop(true);
        throw EExtractFailed("the reader answered nonsense");
    }
    std::string body(length, '\0');
    receive(body.data(), length, deadline_);
    // A failure answer keeps the child running for the next document.
    if (header[0] == kAnswerFailed) throw EExtractFailed(body);
    return body;
}

std::string DefaultExtractWorker() {
    char path[4096];
    // readlink does not end the path with a NUL, so n gives its length.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    // The bare name is then used as given, since posix_spawn does not search PATH.
    if (n <= 0) return "catalogue-extract";
    std::string exe(path, static_cast<std::size_t>(n));
    return exe.substr(0, exe.rfind('/') + 1) + "catalogue-extract";
}
