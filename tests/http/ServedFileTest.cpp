// Serving catalogued files: the Range header, the request's fields, and how a
// file is presented by its extension.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "http/ByteRange.h"
#include "http/RequestRoute.h"
#include "http/Responses.h"
#include "http/ServedFileAnswer.h"
#include "http/ServedFileTypes.h"

namespace {

// Short names for the three answers, so that each Range case below fits on one line.
constexpr auto kWhole = TRangeAnswer::Whole;
constexpr auto kPartial = TRangeAnswer::Partial;
constexpr auto kUnsatisfiable = TRangeAnswer::Unsatisfiable;

// Each case routes a raw request under a root URL and checks its kind and target. For the file
// route, the target is the query after "?", or empty when there is none. Under root "/gate",
// "/gate/FILE" is taken, so the path is matched without case. "/file" without the root, "/files"
// and "/x/file" are all not found.
TEST(ServedFile, RoutedBeforeTheOtherRules) {
    const struct {
        const char* request;
        const char* rootUrl;
        TRouteKind kind;
        // The text the route hands on. For the file route it is the query string.
        const char* target;
    } cases[] = {
        {"GET /file?catalogue=a&doc=1 HTTP/1.1\r\n\r\n", "", TRouteKind::ServedFile,
         "catalogue=a&doc=1"},
        // Neither the search's nor the images' rule takes it.
        {"GET /file?catalogue=querytext.png&doc=1 HTTP/1.1\r\n\r\n", "", TRouteKind::ServedFile,
         "catalogue=querytext.png&doc=1"},
        {"GET /gate/FILE HTTP/1.1\r\n\r\n", "/gate", TRouteKind::ServedFile, ""},
        {"GET /file?doc=1 HTTP/1.1\r\n\r\n", "/gate", TRouteKind::NotFound, ""},
        {"GET /files?doc=1 HTTP/1.1\r\n\r\n", "", TRouteKind::NotFound, ""},
        {"GET /x/file?doc=1 HTTP/1.1\r\n\r\n", "", TRouteKind::NotFound, ""},
    };
    for (const auto& c : cases) {
        const TRoute route = RouteRequest(c.request, c.rootUrl);
        // The request is streamed as the failure message, so a broken case names itself.
        EXPECT_EQ(route.kind, c.kind) << c.request;
        EXPECT_EQ(route.target, c.target) << c.request;
    }
}

// Each case gives a header value, a file size, and the expected answer with its start and length.
// On 100 bytes, "bytes=-10" is a suffix, so the start is 100 - 10 = 90 and the length is 10.
// "bytes=95-1000" clamps its end to 99, giving 99 - 95 + 1 = 5. A number too long for 64 bits is
// clamped as an end but makes a start unsatisfiable. Reversed, multiple or malformed ranges give
// the whole file, not an error.
TEST(ServedFile, RangeHeader) {
    const struct {
        std::optional<std::string> range;
        std::uint64_t size;
        TRangeChoice choice;
    } cases[] = {
        {std::nullopt, 100, {kWhole, 0, 100}},
        {"bytes=0-9", 100, {kPartial, 0, 10}},
        {"bytes=10-", 100, {kPartial, 10, 90}},
        {"bytes=-10", 100, {kPartial, 90, 10}},
        {"bytes=-1000", 100, {kPartial, 0, 100}},
        {"bytes=95-1000", 100, {kPartial, 95, 5}},
        {"bytes=99-99", 100, {kPartial, 99, 1}},
        {"BYTES = 1 - 2 ", 100, {kPartial, 1, 2}},
        {"bytes=0-99999999999999999999999", 100, {kPartial, 0, 100}},
        // Past the end, or no bytes at all.
        {"bytes=100-", 100, {kUnsatisfiable, 0, 0}},
        {"bytes=100-200", 100, {kUnsatisfiable, 0, 0}},
        {"bytes=99999999999999999999999-", 100, {kUnsatisfiable, 0, 0}},
        {"bytes=-0", 100, {kUnsatisfiable, 0, 0}},
        {"bytes=0-", 0, {kUnsatisfiable, 0, 0}},
        {"bytes=-5", 0, {kUnsatisfiable, 0, 0}},
        // Not one usable range: the whole file.
        {"bytes=5-1", 100, {kWhole, 0, 100}},
        {"bytes=0-1,5-6", 100, {kWhole, 0, 100}},
        {"bytes=-", 100, {kWhole, 0, 100}},
        {"bytes=a-b", 100, {kWhole, 0, 100}},
        {"bytes=+1-2", 100, {kWhole, 0, 100}},
        {"bytes 0-1", 100, {kWhole, 0, 100}},
        {"items=0-1", 100, {kWhole, 0, 100}},
        {"", 100, {kWhole, 0, 100}},
    };
    for (const auto& c : cases) {
        // An absent header is passed as nullopt, which is kept apart from an empty value. Both
        // give the whole file.
        const std::optional<std::string_view> range =
            c.range ? std::optional<std::string_view>(*c.range) : std::nullopt;
        EXPECT_EQ(ChooseByteRange(range, c.size), c.choice) << c.range.value_or("(none)");
    }
}

// The name is matched without case, and spaces around the value are trimmed. The first of repeated
// headers wins. Lookup stops at the blank line, so the "Range: body" after it is never seen. The
// request line is never read as a header, so the "range:x" in its query does not count.
TEST(ServedFile, HeaderLookup) {
    const std::string request =
        "GET /file?range:x HTTP/1.1\r\nHost: a\r\nrange:  bytes=1-2 \r\nRange: bytes=3-4\r\n\r\n"
        "Range: body";
    EXPECT_EQ(RequestHeaderValue(request, "Range"), "bytes=1-2");
    EXPECT_EQ(RequestHeaderValue(request, "host"), "a");
    EXPECT_EQ(RequestHeaderValue(request, "Accept"), std::nullopt);
    // Bare "\n" line ends are accepted as well as "\r\n".
    EXPECT_EQ(RequestHeaderValue("GET / HTTP/1.1\nRange:bytes=0-\n\n", "Range"), "bytes=0-");
    EXPECT_EQ(RequestHeaderValue("Range: bytes=0-", "Range"), std::nullopt);  // request line
}

// The catalogue is URL-decoded: "+" becomes a space and "%26" becomes "&". The doc must be plain
// non-negative decimal that fits int32. 2147483647 passes, but 2147483648, -1, "1x", empty, and a
// repeated doc field all give none.
TEST(ServedFile, QueryFields) {
    const struct {
        const char* query;
        const char* catalogue;
        std::optional<std::int32_t> doc;
    } cases[] = {
        {"catalogue=disk1&doc=12", "disk1", 12},
        {"doc=0&catalogue=Disk+one%26", "Disk one&", 0},
        {"catalogue=a&doc=2147483647", "a", 2147483647},
        {"catalogue=a&doc=2147483648", "a", std::nullopt},
        {"catalogue=a&doc=-1", "a", std::nullopt},
        {"catalogue=a&doc=1x", "a", std::nullopt},
        {"catalogue=a&doc=", "a", std::nullopt},
        {"catalogue=a&doc=99999999999999999999", "a", std::nullopt},
        {"catalogue=a&doc=1&doc=x", "a", std::nullopt},
        {"catalogue&doc", "", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& c : cases) {
        const TServedFileQuery parsed = ParseServedFileQuery(c.query);
        EXPECT_EQ(parsed.catalogue, c.catalogue) << c.query;
        EXPECT_EQ(parsed.doc, c.doc) << c.query;
    }
}

// Default settings leave file serving off. The answer is the not-found head, and the body's file
// stays -1.
TEST(ServedFile, NotServedWhenSwitchedOff) {
    const TServedFileAnswer answer =
        AnswerServedFile(TGatewaySettings{}, "catalogue=a&doc=0", std::nullopt);
    EXPECT_EQ(answer.head, NotFoundAnswer(kPageCannotBeDisplayed));
    EXPECT_EQ(answer.body.file, -1);
}

// The type comes from the text after the last dot of the last path part, compared without case, so
// "bundle.tar.gz" counts as gz. A name without a dot, or with nothing after it, is octet-stream.
// In "dir.txt/plain" the dot is in a directory part, so it does not count, while ".txt" alone is
// text. HTML and SVG, which can carry scripts, are the cases marked scriptable.
TEST(ServedFile, TypeByExtension) {
    const struct {
        const char* name;
        const char* type;
        bool inlined;
        bool scriptable;
    } cases[] = {
        {"notes.txt", "text/plain; charset=utf-8", true, false},
        {"README.MD", "text/plain; charset=utf-8", true, false},
        {"page.HTML", "text/html", true, true},
        {"drawing.svg", "image/svg+xml", true, true},
        {"photo.JPeg", "image/jpeg", true, false},
        {"manual.pdf", "application/pdf", true, false},
        {"bundle.tar.gz", "application/gzip", false, false},
        {"song.mp3", "audio/mpeg", false, false},
        {"Makefile", "application/octet-stream", false, false},
        {"archive.", "application/octet-stream", false, false},
        {".txt", "text/plain; charset=utf-8", true, false},
        {"dir.txt/plain", "application/octet-stream", false, false},
    };
    for (const auto& c : cases) {
        const TServedFileType type = ServedFileTypeOf(c.name);
        EXPECT_EQ(type.contentType, c.type) << c.name;
        EXPECT_EQ(type.inlined, c.inlined) << c.name;
        EXPECT_EQ(type.scriptable, c.scriptable) << c.name;
    }
}

// The quoted filename turns quote, backslash, CR, LF and each non-ASCII byte into "_", so the two
// bytes of ü give "__", while ";" and "," are kept. The filename* form percent-encodes those same
// bytes instead, for example a space as %20 and ";" as %3B. The inlined flag chooses "inline" over
// "attachment".
TEST(ServedFile, DispositionNamesTheFileSafely) {
    EXPECT_EQ(ContentDisposition("a b.txt", true),
              "inline; filename=\"a b.txt\"; filename*=UTF-8''a%20b.txt");
    EXPECT_EQ(ContentDisposition("x\"y\\z\r\n.zip", false),
              "attachment; filename=\"x_y_z__.zip\"; filename*=UTF-8''x%22y%5Cz%0D%0A.zip");
    EXPECT_EQ(ContentDisposition("\xc3\xbc;,.pdf", true),
              "inline; filename=\"__;,.pdf\"; filename*=UTF-8''%C3%BC%3B%2C.pdf");
}

}  // namespace
