// Headless stdout: a reader that stops never blocks the writer; nothing is lost
// silently.
#include "shell/OutputWriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>

namespace {

struct TPipe {
    int read = -1, write = -1;
    TPipe() {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        read = fds[0];
        write = fds[1];
    }
    ~TPipe() {
        if (read >= 0) ::close(read);
        if (write >= 0) ::close(write);
    }
    // What the pipe holds now (the read end is made non-blocking).
    std::string Take() const {
        ::fcntl(read, F_SETFL, O_NONBLOCK);
        std::string out;
        char buffer[65536];
        for (ssize_t n; (n = ::read(read, buffer, sizeof buffer)) > 0;) out.append(buffer, n);
        return out;
    }
};

TEST(OutputWriter, LinesArriveInOrder) {
    TPipe pipe;
    {
        TOutputWriter writer(pipe.write);
        writer.Append("one");
        writer.Append("");
        writer.Append("three");
        writer.Finish(std::chrono::seconds(5));
    }
    EXPECT_EQ(pipe.Take(), "one\n\nthree\n");
}

TEST(OutputWriter, AFullPipeDropsLinesWithoutBlockingAndSaysHowManyOnceItDrains) {
    TPipe pipe;
    ::fcntl(pipe.write, F_SETPIPE_SZ, 4096);
    TOutputWriter writer(pipe.write, 8192);
    const std::string line(99, 'x');  // 100 bytes with its line feed
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i) writer.Append(line);
    // 1000 lines into a 4 KiB pipe and an 8 KiB buffer returned at once.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_GT(writer.Dropped(), 0u);

    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (out.find("were not written") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        out += pipe.Take();
    }
    writer.Finish(std::chrono::seconds(5));
    out += pipe.Take();
    const std::size_t report = out.find("Log: ");
    ASSERT_NE(report, std::string::npos);
    const std::size_t kept = report / 100;
    EXPECT_EQ(out.substr(report), "Log: " + std::to_string(1000 - kept) +
                                      " lines were not written to stdout while it was blocked\n");
    for (std::size_t i = 0; i < kept; ++i) EXPECT_EQ(out.substr(i * 100, 100), line + "\n");
}

TEST(OutputWriter, FinishGivesUpOnAnOutputThatNeverDrains) {
    ::signal(SIGPIPE, SIG_IGN);  // as in the gateway; the closed pipe ends the thread
    TPipe pipe;
    ::fcntl(pipe.write, F_SETPIPE_SZ, 4096);
    auto writer = std::make_unique<TOutputWriter>(pipe.write, 1 << 20);
    for (int i = 0; i < 1000; ++i) writer->Append(std::string(99, 'y'));
    writer->Finish(std::chrono::milliseconds(100));  // returns; the thread stays blocked
    writer.reset();
    pipe.Take();  // unblocks the detached thread before the pipe closes
}

}  // namespace
