#include "http/RequestReader.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(RequestReader, MeasuresRequests) {
    const struct {
        const char* received;
        std::size_t maxBytes;
        TRequestExtentState state;
        std::size_t length;
    } cases[] = {
        {"GET / HTTP/1.1\r\nHost: a\r\n", 100, TRequestExtentState::NeedMore, 0},
        {"GET / HTTP/1.1\r\n\r\n", 100, TRequestExtentState::Complete, 18},
        {"GET / HTTP/1.1\r\n\r\nextra", 100, TRequestExtentState::Complete, 18},
        // A GET's Content-Length is not waited for.
        {"GET / HTTP/1.1\r\nContent-Length: 5\r\n\r\n", 100, TRequestExtentState::Complete, 37},
        {"POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nab", 100, TRequestExtentState::NeedMore, 41},
        {"POST / HTTP/1.1\r\ncontent-length:3 \r\n\r\nabc", 100, TRequestExtentState::Complete, 41},
        {"POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabcdef", 100, TRequestExtentState::Complete,
         41},
        // No readable length: what came with the header.
        {"POST / HTTP/1.1\r\n\r\nab", 100, TRequestExtentState::Complete, 21},
        {"POST / HTTP/1.1\r\nContent-Length: x\r\n\r\nab", 100, TRequestExtentState::Complete, 40},
        {"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 100, TRequestExtentState::Complete, 39},
        // The bound counts header and body.
        {"POST / HTTP/1.1\r\nContent-Length: 61\r\n\r\n", 100, TRequestExtentState::NeedMore, 100},
        {"POST / HTTP/1.1\r\nContent-Length: 62\r\n\r\n", 100, TRequestExtentState::TooLarge, 0},
        {"POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", 100,
         TRequestExtentState::TooLarge, 0},
        {"GET /aaaaaaaa", 13, TRequestExtentState::TooLarge, 0},
        {"GET /aaaaaaa", 13, TRequestExtentState::NeedMore, 0},
        {"GET /a HTTP/1.1\r\n\r\n", 18, TRequestExtentState::TooLarge, 0},
        {"", 100, TRequestExtentState::NeedMore, 0},
    };
    for (const auto& c : cases) {
        const TRequestExtent extent = MeasureRequest(c.received, c.maxBytes);
        EXPECT_EQ(extent.state, c.state) << c.received;
        EXPECT_EQ(extent.length, c.length) << c.received;
    }
}

// A connected pair: the reader's end and the client's end.
class ReaderSocketTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0); }
    void TearDown() override {
        if (client_.joinable()) client_.join();
        for (int fd : fds_) {
            if (fd >= 0) ::close(fd);
        }
    }

    // Sends each piece separately, pausing between them, then optionally closes.
    void Client(std::vector<std::string> pieces, bool closeAfter) {
        client_ = std::thread([this, pieces = std::move(pieces), closeAfter] {
            for (const std::string& piece : pieces) {
                ::send(fds_[1], piece.data(), piece.size(), MSG_NOSIGNAL);
                std::this_thread::sleep_for(1ms);
            }
            if (closeAfter) ::shutdown(fds_[1], SHUT_WR);
        });
    }

    TReadResult Read(TRequestLimits limits = {}) { return ReadRequest(fds_[0], limits); }

    int fds_[2] = {-1, -1};
    std::thread client_;
};

std::vector<std::string> singleBytes(const std::string& text) {
    std::vector<std::string> bytes;
    for (char c : text) bytes.emplace_back(1, c);
    return bytes;
}

TEST_F(ReaderSocketTest, JoinsARequestSentByteByByte) {
    const std::string request =
        "POST /Result.html HTTP/1.1\r\nContent-Length: 11\r\n\r\nquerytext=a";
    Client(singleBytes(request + "junk"), false);
    const TReadResult result = Read();
    EXPECT_EQ(result.status, TReadStatus::Complete);
    EXPECT_EQ(result.request, request);
}

TEST_F(ReaderSocketTest, WaitsForABodyInALaterPacket) {
    const std::string header = "POST /x HTTP/1.1\r\nContent-Length: 20\r\n\r\n";
    Client({header, "querytext=a&x=", "123456"}, false);
    const TReadResult result = Read();
    EXPECT_EQ(result.status, TReadStatus::Complete);
    EXPECT_EQ(result.request, header + "querytext=a&x=123456");
}

TEST_F(ReaderSocketTest, AClientThatClosesEarlyLeavesWhatItSent) {
    Client({"GET / HT"}, true);
    EXPECT_EQ(Read().request, "GET / HT");
}

TEST_F(ReaderSocketTest, AClientThatSendsNothingLeavesAnEmptyRequest) {
    Client({}, true);
    const TReadResult result = Read();
    EXPECT_EQ(result.status, TReadStatus::Complete);
    EXPECT_EQ(result.request, "");
}

TEST_F(ReaderSocketTest, RefusesRequestsBeyondTheBound) {
    Client({"GET /" + std::string(70000, 'a')}, false);
    const TReadResult result = Read();
    EXPECT_EQ(result.status, TReadStatus::TooLarge);
    ::shutdown(fds_[0], SHUT_RDWR);  // lets the client's blocked send return
}

TEST_F(ReaderSocketTest, TimesOutOnASilentClient) {
    Client({"GET / HTTP/1.1\r\n"}, false);
    const TReadResult result = Read({64 * 1024, 50ms});
    EXPECT_EQ(result.status, TReadStatus::TimedOut);
    EXPECT_TRUE(result.error == EAGAIN || result.error == EWOULDBLOCK);
}

TEST_F(ReaderSocketTest, ReportsAFailedReceive) {
    ::close(fds_[0]);
    const TReadResult result = ReadRequest(fds_[0], {});
    fds_[0] = -1;
    EXPECT_EQ(result.status, TReadStatus::Failed);
    EXPECT_EQ(result.error, EBADF);
}

}  // namespace
