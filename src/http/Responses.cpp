/*
 * Builds the exact bytes of each response. headerBlock joins header lines with CR LF and ends the
 * block with one more CR LF. Each public header function picks a status line and content type for
 * that block. ErrorPage builds the fixed HTML body, and ReasonPhrase looks status texts up in a
 * static table. The complete answers (NotFoundAnswer, WaitPage, DenialPage) join a header block
 * and a body, because no Content-Length is sent and the body runs until the connection closes.
 */
#include "http/Responses.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "text/AsciiCase.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kServerLine = "Server: Mirelund Search server";
constexpr std::string_view kHtmlTypeLine = "Content-type: text/html";
constexpr std::string_view kCloseLine = "Connection: close";

// Each line gets CR LF, and one more CR LF ends the block. For example, {"A", "B"} gives
// "A\r\nB\r\n\r\n", and an empty list gives "\r\n" alone. Callers therefore pass lines without
// their own line ends.
std::string headerBlock(std::initializer_list<std::string_view> lines) {
    std::string block;
    for (const std::string_view line : lines) {
        block += line;
        block += kLineEnd;
    }
    block += kLineEnd;
    return block;
}

// The order is fixed: the status line, then the server line, the text/html type and the close
// line.
std::string htmlHeader(std::string_view statusLine) {
    return headerBlock({statusLine, kServerLine, kHtmlTypeLine, kCloseLine});
}

// Searched linearly by ReasonPhrase, which takes the first entry with the code. Each code appears
// once, so the order of rows does not change any result.
constexpr std::pair<int, std::string_view> kReasonPhrases[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non - Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Time - Out"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Request Entity Too Large"},
    {414, "Request - URI Too Large"},
    {415, "Unsupported Media type"},
    {416, "Requested range not satisfiable"},
    {417, "Expectation Failed"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Time - Out"},
    {505, "HTTP Version not supported"},
    {700, "Access denied"},
};

}  // namespace

std::string PageHeader() {
    return htmlHeader("HTTP/1.1 200 OK");
}

std::string PlainHeader() {
    return htmlHeader("HTTP/1.0 200 OK");
}

std::string NotFoundHeader() {
    return htmlHeader("HTTP/1.0 404 OK");
}

std::string DenialHeader() {
    return htmlHeader("HTTP/1.0 403 Forbidden");
}

// The given content-type line takes the place of the text/html line. It must come without CR LF,
// because headerBlock adds one.
std::string ImageHeader(std::string_view contentTypeLine) {
    return headerBlock({"HTTP/1.1 200 OK", kServerLine, contentTypeLine, kCloseLine});
}

// The Location line is built into a named string first, because the initializer list only holds
// views, and they must point at storage that outlives the call.
std::string RedirectHeader(std::string_view target) {
    const std::string location = "Location: " + std::string(target);
    return headerBlock({"HTTP/1.1 302 OK", kServerLine, kHtmlTypeLine, location, kCloseLine});
}

// Upper-casing makes the match ignore case. The extension is looked for anywhere in the path,
// folders included. For example, "/img.png.d/x.jpg" becomes "/IMG.PNG.D/X.JPG"; the JPG test
// matches first, and the later PNG test replaces it, so the line says image/png.
std::string ImageContentTypeLine(std::string_view fullPath) {
    const std::string upper = AsciiUpperCase(fullPath);
    const auto has = [&](std::string_view extension) {
        return upper.find(extension) != std::string::npos;
    };
    std::string_view type = "";
    if (has(".JPG") || has(".JPEG")) type = "jpeg";
    if (has(".GIF")) type = "gif";
    if (has(".TIF")) type = "tiff";  // also finds ".TIFF"
    if (has(".PNG")) type = "png";
    return "Content-type: image/" + std::string(type);
}

// The title appears twice, in TITLE and in H1. The message is inserted exactly as given, so any
// markup in it reaches the client. The page ends with two CR LF.
std::string ErrorPage(std::string_view title, std::string_view message) {
    std::string page = "<HTML><HEAD><TITLE>";
    page += title;
    page += "</TITLE>";
    page += "  <META http-equiv=\"Pragma\" content=\"no-cache\">";
    page += "  <META http-equiv=\"Cache-control\" content=\"no-cache\">";
    page += "  <META http-equiv=\"Expires\" content=\"0\">";
    page += " </HEAD>";
    page += "<BODY><H1>";
    page += title;
    page += "</H1>";
    page += message;
    page += "<BR><BR><I>Mirelund Server</I>";
    page += "<BODY BGCOLOR=\"#C0C0C0\"><HR></BODY><HTML>";
    page += "\r\n\r\n";
    return page;
}

// Returns a copy in both cases. For example, ReasonPhrase(404, "x") gives "Not Found", and
// ReasonPhrase(999, "x") gives "x".
std::string ReasonPhrase(int code, std::string_view fallback) {
    const auto* found = std::find_if(std::begin(kReasonPhrases), std::end(kReasonPhrases),
                                     [code](const auto& entry) { return entry.first == code; });
    if (found == std::end(kReasonPhrases)) return std::string(fallback);
    return std::string(found->second);
}

std::string NotFoundAnswer(std::string_view text) {
    return NotFoundHeader() + std::string(text);
}

// Code 501 is in the table, so the title is always "Not Implemented" and the empty fallback is
// never used.
std::string WaitPage() {
    return PlainHeader() + ErrorPage(ReasonPhrase(501, ""), "Wait. ");
}

// The title is the fixed text "999 Access denied", not one looked up in the table.
std::string DenialPage() {
    return DenialHeader() + ErrorPage("999 Access denied", kContactAdministrator);
}
