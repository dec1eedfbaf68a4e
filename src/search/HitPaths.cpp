/*
 * Shapes a stored hit path for showing and linking: drive-letter substitution for disc catalogues,
 * cutting archive members and taking the directory part. It also percent-encodes paths for file
 * links. FileLink and HrefLink build the anchor. They HTML-escape the href after any
 * percent-encoding, and the label too, so quotes cannot leave the attribute.
 */
#include "search/HitPaths.h"

#include "search/PageText.h"
#include "text/AsciiCase.h"

namespace {

constexpr std::string_view kPathDelimiters = "\\/:";

bool isPathSeparator(char c) {
    return c == '\\' || c == '/';
}

}  // namespace

std::string DisplayPath(std::string_view stored, std::string_view cdromDriveLetter) {
    std::string path(stored);
    // Only the first character is replaced, whatever follows it: with letter "E", "C:\a.txt" gives
    // "E:\a.txt".
    if (!cdromDriveLetter.empty() && !path.empty() && AsciiIsLetter(path[0])) {
        path.replace(0, 1, cdromDriveLetter);
    }
    return path;
}

std::string CutDisplayPath(std::string_view path) {
    return std::string(path.substr(0, path.find('*')));
}

std::string DisplayDirectory(std::string_view path) {
    const std::size_t last = path.find_last_of(kPathDelimiters);
    if (last == std::string_view::npos) return {};
    std::size_t length = last + 1;
    // A separator is dropped unless it ends a root: the path's first character,
    // or one right after a colon or another separator.
    if (isPathSeparator(path[last]) && last > 0 &&
        kPathDelimiters.find(path[last - 1]) == std::string_view::npos) {
        length = last;
    }
    return std::string(path.substr(0, length));
}

std::string PercentEncodePath(std::string_view path) {
    constexpr std::string_view kKept = "-._~/\\:@!$()*+,;=";
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (AsciiIsLetter(c) || (c >= '0' && c <= '9') || kKept.find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

std::string FileLink(std::string_view target, std::string_view label, bool useBlank) {
    return HrefLink("file:" + PercentEncodePath(target), label, useBlank);
}

std::string HrefLink(std::string_view href, std::string_view label, bool useBlank) {
    std::string link = "<a href=\"";
    link += HtmlEscape(href);
    if (useBlank) link += "\"  target=\"_blank";
    link += "\">";
    link += HtmlEscape(label);
    link += "</a>";
    return link;
}
