/*
 * Turns SIGINT, SIGTERM and SIGHUP into bytes that a handler writes to a nonblocking pipe; the
 * main loop polls Fd() and drains the bytes with Take(). Install creates the single instance on
 * its first call, and the constructor installs the handlers and ignores SIGPIPE.
 */
#include "shell/SignalPipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace {

// At file scope because the handler receives only the signal number.
int writeFd = -1;

extern "C" void onSignal(int signalNumber) {
    // write may change errno, and the interrupted code may still be reading it.
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    // A full pipe drops the byte; enough of the same are already waiting.
    [[maybe_unused]] const ssize_t ignored = ::write(writeFd, &byte, 1);
    errno = savedErrno;
}

}  // namespace

TSignalPipe::TSignalPipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe2 failed");
    readFd_ = fds[0];
    writeFd = fds[1];

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Lets most system calls interrupted by these signals resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(s, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

TSignalPipe& TSignalPipe::Install() {
    static TSignalPipe pipe;
    return pipe;
}

std::vector<int> TSignalPipe::Take() {
    std::vector<int> signals;
    unsigned char buffer[64];
    for (;;) {
        const ssize_t n = ::read(readFd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // The read end is nonblocking, so an empty pipe ends the loop with n < 0 rather than
        // blocking.
        if (n <= 0) break;
        signals.insert(signals.end(), buffer, buffer + n);
    }
    return signals;
}
