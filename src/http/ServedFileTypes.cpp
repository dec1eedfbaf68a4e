/*
 * Maps a file name's extension, ignoring case, to a content type and two flags: whether the file
 * is shown in the browser and whether it may hold scripts. Any name without a listed extension is
 * sent as an octet stream to be saved. ContentDisposition builds the header value from the same
 * flag, with an ASCII-only quoted name and a percent-encoded UTF-8 name. Both are used by the
 * served-file answer to build its header block.
 */
#include "http/ServedFileTypes.h"

#include <utility>

#include "text/AsciiCase.h"

namespace {

// The type for names whose extension is missing or not in the table; such files are saved, not
// shown.
constexpr std::string_view kOctetStream = "application/octet-stream";
constexpr std::string_view kPlainText = "text/plain; charset=utf-8";

struct TTypeRow {
    std::string_view extension;  // lower case
    TServedFileType type;
};

// Searched linearly, and the first match wins. Each extension appears once, and all are lower
// case, matching the lowered extension of the name.
constexpr TTypeRow kTypes[] = {
    // Text, shown.
    {"txt", {kPlainText, true, false}},
    {"text", {kPlainText, true, false}},
    {"log", {kPlainText, true, false}},
    {"md", {kPlainText, true, false}},
    {"csv", {kPlainText, true, false}},
    {"tsv", {kPlainText, true, false}},
    {"ini", {kPlainText, true, false}},
    {"conf", {kPlainText, true, false}},
    {"cfg", {kPlainText, true, false}},
    {"json", {kPlainText, true, false}},
    {"yaml", {kPlainText, true, false}},
    {"yml", {kPlainText, true, false}},
    {"c", {kPlainText, true, false}},
    {"h", {kPlainText, true, false}},
    {"cpp", {kPlainText, true, false}},
    {"hpp", {kPlainText, true, false}},
    {"py", {kPlainText, true, false}},
    {"sh", {kPlainText, true, false}},
    {"js", {kPlainText, true, false}},
    {"java", {kPlainText, true, false}},
    {"css", {"text/css", true, false}},
    {"htm", {"text/html", true, true}},
    {"html", {"text/html", true, true}},
    {"xml", {"text/xml", true, true}},
    // Images and PDF, shown.
    {"png", {"image/png", true, false}},
    {"jpg", {"image/jpeg", true, false}},
    {"jpeg", {"image/jpeg", true, false}},
    {"gif", {"image/gif", true, false}},
    {"webp", {"image/webp", true, false}},
    {"avif", {"image/avif", true, false}},
    {"bmp", {"image/bmp", true, false}},
    {"ico", {"image/x-icon", true, false}},
    {"tif", {"image/tiff", true, false}},
    {"tiff", {"image/tiff", true, false}},
    {"svg", {"image/svg+xml", true, true}},
    {"pdf", {"application/pdf", true, false}},
    // Everything else is saved.
    {"zip", {"application/zip", false, false}},
    {"gz", {"application/gzip", false, false}},
    {"tgz", {"application/gzip", false, false}},
    {"tar", {"application/x-tar", false, false}},
    {"7z", {"application/x-7z-compressed", false, false}},
    {"epub", {"application/epub+zip", false, false}},
    {"odt", {"application/vnd.oasis.opendocument.text", false, false}},
    {"ods", {"application/vnd.oasis.opendocument.spreadsheet", false, false}},
    {"docx",
     {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", false, false}},
    {"xlsx", {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", false, false}},
    {"mp3", {"audio/mpeg", false, false}},
    {"ogg", {"audio/ogg", false, false}},
    {"mp4", {"video/mp4", false, false}},
    {"webm", {"video/webm", false, false}},
};

}  // namespace

// The extension is what follows the last dot, and only when that dot comes after the last '/'. For
// example, "A.TXT" gives "txt" and plain text. "archive.tar.gz" gives "gz". "dir.d/readme" and
// "name." find no row.
TServedFileType ServedFileTypeOf(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    const std::size_t slash = fileName.find_last_of('/');
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        std::string extension(fileName.substr(dot + 1));
        for (char& c : extension) c = AsciiToLower(c);
        for (const TTypeRow& row : kTypes) {
            if (row.extension == extension) return row.type;
        }
    }
    return {kOctetStream, false, false};
}

// The quoted fallback keeps bytes 0x20 to 0x7E except '"' and '\', and turns any other byte into
// '_'. The encoded form keeps ASCII letters, digits and the listed signs, and writes any other
// byte as '%' with two upper-case hex digits. For example, "x\"y z" gives the fallback "x_y z" and
// the encoded form "x%22y%20z".
std::string ContentDisposition(std::string_view fileName, bool inlined) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string fallback;
    std::string encoded;
    for (const char c : fileName) {
        const auto byte = static_cast<unsigned char>(c);
        fallback += byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\' ? c : '_';
        if (AsciiIsLetter(c) || (c >= '0' && c <= '9') ||
            std::string_view("!#$&+-.^_`|~").find(c) != std::string_view::npos) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return std::string(inlined ? "inline" : "attachment") + "; filename=\"" + fallback +
           "\"; filename*=UTF-8''" + encoded;
}
