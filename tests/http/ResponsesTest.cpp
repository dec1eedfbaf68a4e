/*
 * Pins the exact bytes of the server's canned answers. These are the header blocks for each
 * status, the HTML error pages built on them, and the reason-phrase lookup by status code. They
 * also cover the Content-type line chosen for an image from its path. Each expected string is
 * spelled out in full, so any change to the output shows here.
 */
#include "http/Responses.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The part of every error page between the title and the heading text; pages differ only in title,
// heading and message.
const std::string kErrorPageTail =
    "  <META http-equiv=\"Pragma\" content=\"no-cache\">"
    "  <META http-equiv=\"Cache-control\" content=\"no-cache\">"
    "  <META http-equiv=\"Expires\" content=\"0\"> </HEAD><BODY><H1>";

// The page and image headers say HTTP/1.1, the plain, not-found and denial headers say HTTP/1.0,
// and the 404 line keeps "OK" as its reason text.
TEST(Responses, HeaderBlocksByteForByte) {
    EXPECT_EQ(PageHeader(),
              "HTTP/1.1 200 OK\r\nServer: Mirelund Search server\r\nContent-type: text/html\r\n"
              "Connection: close\r\n\r\n");
    EXPECT_EQ(PlainHeader(),
              "HTTP/1.0 200 OK\r\nServer: Mirelund Search server\r\nContent-type: text/html\r\n"
              "Connection: close\r\n\r\n");
    EXPECT_EQ(NotFoundHeader(),
              "HTTP/1.0 404 OK\r\nServer: Mirelund Search server\r\nContent-type: text/html\r\n"
              "Connection: close\r\n\r\n");
    EXPECT_EQ(DenialHeader(),
              "HTTP/1.0 403 Forbidden\r\nServer: Mirelund Search server\r\n"
              "Content-type: text/html\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(ImageHeader("Content-type: image/gif"),
              "HTTP/1.1 200 OK\r\nServer: Mirelund Search server\r\nContent-type: image/gif\r\n"
              "Connection: close\r\n\r\n");
    EXPECT_EQ(RedirectHeader("index.html"),
              "HTTP/1.1 302 OK\r\nServer: Mirelund Search server\r\nContent-type: text/html\r\n"
              "Location: index.html\r\nConnection: close\r\n\r\n");
}

// WaitPage and DenialPage are a header followed by an ErrorPage body; NotFoundAnswer is a header
// followed by bare text, with no HTML.
TEST(Responses, ErrorPagesByteForByte) {
    EXPECT_EQ(ErrorPage("T", "M"), "<HTML><HEAD><TITLE>T</TITLE>" + kErrorPageTail +
                                       "T</H1>M<BR><BR><I>Mirelund Server</I>"
                                       "<BODY BGCOLOR=\"#C0C0C0\"><HR></BODY><HTML>\r\n\r\n");
    EXPECT_EQ(WaitPage(), PlainHeader() + "<HTML><HEAD><TITLE>Not Implemented</TITLE>" +
                              kErrorPageTail +
                              "Not Implemented</H1>Wait. <BR><BR><I>Mirelund Server</I>"
                              "<BODY BGCOLOR=\"#C0C0C0\"><HR></BODY><HTML>\r\n\r\n");
    EXPECT_EQ(DenialPage(),
              DenialHeader() + "<HTML><HEAD><TITLE>999 Access denied</TITLE>" + kErrorPageTail +
                  "999 Access denied</H1>Contact your administrator.<BR><BR>"
                  "<I>Mirelund Server</I><BODY BGCOLOR=\"#C0C0C0\"><HR></BODY><HTML>\r\n\r\n");
    EXPECT_EQ(NotFoundAnswer(kPageCannotBeDisplayed),
              NotFoundHeader() + "The page cannot be displayed.");
    EXPECT_EQ(NotFoundAnswer(kContactAdministrator),
              NotFoundHeader() + "Contact your administrator.");
}

// Codes missing from the table, such as 306, 0, -1 and 999, give back the caller's text unchanged.
TEST(Responses, ReasonPhrases) {
    const struct {
        int code;
        const char* phrase;
    } cases[] = {
        {100, "Continue"},
        {203, "Non - Authoritative Information"},
        {302, "Found"},
        {307, "Temporary Redirect"},
        {408, "Request Time - Out"},
        {414, "Request - URI Too Large"},
        {415, "Unsupported Media type"},
        {416, "Requested range not satisfiable"},
        {501, "Not Implemented"},
        {504, "Gateway Time - Out"},
        {505, "HTTP Version not supported"},
        {700, "Access denied"},
        // Not in the table: the caller's text stays.
        {306, "caller"},
        {0, "caller"},
        {-1, "caller"},
        {999, "caller"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReasonPhrase(c.code, "caller"), c.phrase) << c.code;
}

// The type is found by matching anywhere in the path, the directory included. When more than one
// matches, png wins over gif and gif wins over jpg, so "/srv/x.gif/a.jpg" gives gif. bmp and tga
// give "image/" with no subtype.
TEST(Responses, ImageContentTypeLines) {
    const struct {
        const char* path;
        const char* line;
    } cases[] = {
        {"/srv/html/a.jpg", "Content-type: image/jpeg"},
        {"/srv/html/a.JPEG", "Content-type: image/jpeg"},
        {"/srv/html/a.gif", "Content-type: image/gif"},
        {"/srv/html/a.tif", "Content-type: image/tiff"},
        {"/srv/html/a.tiff", "Content-type: image/tiff"},
        {"/srv/html/a.Png", "Content-type: image/png"},
        {"/srv/html/a.bmp", "Content-type: image/"},
        {"/srv/html/a.tga", "Content-type: image/"},
        // Later tests win; the directory counts too.
        {"/srv/html/a.gif.png", "Content-type: image/png"},
        {"/srv/html/a.png.gif", "Content-type: image/png"},
        {"/srv/x.gif/a.jpg", "Content-type: image/gif"},
        {"/srv/html/a.jpg.txt", "Content-type: image/jpeg"},
    };
    for (const auto& c : cases) EXPECT_EQ(ImageContentTypeLine(c.path), c.line) << c.path;
}

}  // namespace
