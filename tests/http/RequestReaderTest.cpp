/*
 * Checks how a received byte stream is cut into one HTTP request. MeasureRequest reports whether
 * the bytes so far hold a complete request, need more, or pass a byte bound, and how long the
 * request is. TRequestCollector feeds pieces one at a time and hands out only the measured
 * request, leaving extra bytes out. The byte-by-byte runs check that any split gives the same
 * state as measuring all the bytes at once.
 */
#include "http/RequestReader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(RequestReader, MeasuresRequests) {
    // Each case gives the bytes received so far, the bound, and the expected state and length.
    const struct {
        const char* received;
        std::size_t maxBytes;
        TRequestExtentState state;
        // Length counts header plus declared body, even before the body has arrived. "POST /
        // HTTP/1.1\r\nContent-Length: 3\r\n\r\n" is 17+19+2 = 38 bytes, plus 3 body bytes gives
        // 41. With Content-Length 61 the header is 39 bytes, and 39+61 = 100 fits the bound of
        // 100; with 62 the total is 101, so TooLarge. An unfinished head that reaches the bound,
        // like the 13 bytes of "GET /aaaaaaaa", is TooLarge, while 12 bytes still need more.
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

// One-byte pieces are the finest split the collector can get.
std::vector<std::string> singleBytes(const std::string& text) {
    std::vector<std::string> bytes;
    for (char c : text) bytes.emplace_back(1, c);
    return bytes;
}

// The collector over pieces as the poller receives them: the state after the
// last piece and the request taken.
std::pair<TRequestExtentState, std::string> collect(const std::vector<std::string>& pieces,
                                                    std::size_t maxBytes = 64 * 1024) {
    // Before any piece the state is NeedMore; after the loop the state is the one the last Add
    // returned.
    TRequestCollector collector(maxBytes);
    TRequestExtentState state = TRequestExtentState::NeedMore;
    for (const std::string& piece : pieces) state = collector.Add(piece);
    // TakeRequest gives only the measured request, so "junk" sent after it is left out.
    return {state, collector.TakeRequest()};
}

TEST(RequestCollector, JoinsRequestsHoweverTheyAreSplit) {
    // The body "querytext=a" is exactly the 11 bytes declared.
    const std::string post = "POST /Result.html HTTP/1.1\r\nContent-Length: 11\r\n\r\nquerytext=a";
    const std::string lfPost = "POST /Result.html HTTP/1.1\nContent-Length: 11\n\nquerytext=a";
    const std::string get = "GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n";
    for (const std::string& request : {post, lfPost, get}) {
        EXPECT_EQ(collect(singleBytes(request + "junk")),
                  std::make_pair(TRequestExtentState::Complete, request))
            << request;
        // Dropping the last byte removes a body byte from the POSTs and the final LF from the GET;
        // either way the request is not yet complete.
        EXPECT_EQ(collect({request.substr(0, request.size() - 1)}).first,
                  TRequestExtentState::NeedMore)
            << request;
    }
    const std::string header = "POST /x HTTP/1.1\r\nContent-Length: 20\r\n\r\n";
    // The 20 declared body bytes arrive split as 14 and 6 across the last two pieces.
    EXPECT_EQ(collect({header, "querytext=a&x=", "123456"}),
              std::make_pair(TRequestExtentState::Complete, header + "querytext=a&x=123456"));
    // 5 + 70000 bytes with no end of head passes the 64 KiB bound of 65536.
    EXPECT_EQ(collect(singleBytes("GET /" + std::string(70000, 'a'))).first,
              TRequestExtentState::TooLarge);
}

TEST(RequestCollector, HeadsThatEndWithBareLineFeedsAndRequestsWithoutAVersion) {
    const struct {
        std::string received;
        TRequestExtentState state;
        // Lengths with bare LFs: "GET / HTTP/1.0\n\n" is 15+1 = 16. "GET / HTTP/1.0\nHost:
        // a\r\n\r\n" is 15+9+2 = 26. The LF POST header is 16+18+1 = 35 bytes, plus 3 body bytes
        // gives 38.
        std::size_t length;
    } cases[] = {
        {"GET / HTTP/1.0\n\n", TRequestExtentState::Complete, 16},
        {"GET / HTTP/1.0\nHost: a\n\nrest", TRequestExtentState::Complete, 24},
        // Line ends mixed: the empty line may be a CR LF after an LF.
        {"GET / HTTP/1.0\nHost: a\r\n\r\n", TRequestExtentState::Complete, 26},
        {"GET / HTTP/1.0\r\nHost: a\n", TRequestExtentState::NeedMore, 0},
        // HTTP/0.9: the request line is all there is.
        {"GET /\n", TRequestExtentState::Complete, 6},
        {"GET /index.html\r\n", TRequestExtentState::Complete, 17},
        {"GET /index.html", TRequestExtentState::NeedMore, 0},
        // Four bytes that name no method: the answer is known.
        {"FOO ", TRequestExtentState::Complete, 4},
        {"\x16\x03\x01\x02\x03", TRequestExtentState::Complete, 5},
        {"FO", TRequestExtentState::NeedMore, 0},
        {"POST / HTTP/1.0\nContent-Length: 3\n\nab", TRequestExtentState::NeedMore, 38},
    };
    for (const auto& c : cases) {
        // Every case here fits well inside a bound of 100.
        const TRequestExtent extent = MeasureRequest(c.received, 100);
        EXPECT_EQ(extent.state, c.state) << c.received;
        EXPECT_EQ(extent.length, c.length) << c.received;
        // Byte by byte gives the same.
        EXPECT_EQ(collect(singleBytes(c.received), 100).first, c.state) << c.received;
    }
}

}  // namespace
