/*
 * Judges from a file's name and first bytes whether it is indexable text and of which kind, and
 * builds the extract stored for it. The lower-cased extension is looked up in four fixed lists.
 * Binary extensions rule a file out; known text, HTML and markup extensions loosen the byte checks
 * and fix the kind. SniffText counts control bytes and high bytes in the head, checks UTF-8 only
 * for unknown extensions, and, for names without an extension, looks for an HTML or XML start.
 * MakeExtract uses the kind to cut the content and, for HTML, to start at the body and mark the
 * extract as HTML.
 */
#include "catalogue/ScanText.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "catalogue/ScanWords.h"
#include "text/AsciiCase.h"

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

constexpr std::string_view kHtmlExtensions[] = {"htm", "html", "shtml", "xhtml"};

constexpr std::string_view kMarkupExtensions[] = {"atom", "kml", "plist", "rdf",  "rss", "svg",
                                                  "xml",  "xsd", "xsl",   "xslt", "xul", "wsdl"};

constexpr std::string_view kTextExtensions[] = {
    "adoc", "asc",        "asm",   "awk",  "bas",      "bash", "bat",  "bib",    "c",      "cc",
    "cfg",  "cjs",        "clj",   "cls",  "cmake",    "cmd",  "conf", "config", "cpp",    "cs",
    "csh",  "css",        "csv",   "cxx",  "d",        "dart", "diff", "dpr",    "el",     "eml",
    "erl",  "ex",         "exs",   "f",    "f90",      "fish", "fs",   "go",     "gradle", "groovy",
    "h",    "hh",         "hpp",   "hrl",  "hs",       "hxx",  "inc",  "ini",    "inl",    "ipp",
    "java", "jl",         "js",    "json", "jsonl",    "jsx",  "kt",   "kts",    "less",   "lisp",
    "log",  "lua",        "m",     "mak",  "markdown", "md",   "mjs",  "mk",     "ml",     "mli",
    "mm",   "nfo",        "org",   "pas",  "patch",    "php",  "pl",   "pm",     "po",     "pot",
    "pp",   "properties", "ps1",   "py",   "pyi",      "pyw",  "r",    "rb",     "rs",     "rst",
    "s",    "sass",       "scala", "scm",  "scss",     "sh",   "sql",  "srt",    "sty",    "swift",
    "tcl",  "tex",        "text",  "toml", "ts",       "tsv",  "tsx",  "txt",    "vb",     "vim",
    "vtt",  "yaml",       "yml",   "zsh"};

constexpr std::string_view kBinaryExtensions[] = {
    "7z",  "a",    "apk",  "avi",   "bin",  "bmp",  "bz2", "class", "db",   "deb",  "dll",
    "dmg", "doc",  "docx", "dylib", "eot",  "epub", "exe", "flac",  "gif",  "gz",   "heic",
    "ico", "img",  "iso",  "jar",   "jpeg", "jpg",  "lib", "lz",    "lzh",  "lzma", "m4a",
    "mkv", "mov",  "mp3",  "mp4",   "mpg",  "o",    "obj", "odp",   "ods",  "odt",  "ogg",
    "otf", "pdf",  "png",  "ppt",   "pptx", "psd",  "pyc", "rar",   "rpm",  "so",   "sqlite",
    "tar", "tgz",  "tif",  "tiff",  "ttf",  "wasm", "wav", "webm",  "webp", "woff", "woff2",
    "xls", "xlsx", "xz",   "zip",   "zst"};

template <std::size_t N>
bool listed(const std::string_view (&list)[N], std::string_view extension) {
    // A linear search, which is enough for lists this short.
    return std::find(std::begin(list), std::end(list), extension) != std::end(list);
}

bool isControl(unsigned char c) {
    // Tab, newline, carriage return, form feed and vertical tab count as text; other bytes below
    // 0x20 and DEL count as control.
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') || c == 0x7F;
}

// Whether `text` is UTF-8; a sequence cut by the end counts as valid when
// `cutAtEnd`.
bool isUtf8(std::string_view text, bool cutAtEnd) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte alone fixes the length: C2–DF gives two bytes, E0–EF three and F0–F4 four.
        // The bytes 80–C1 and F5–FF are rejected as lead bytes.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
        } else {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            // A sequence cut off by the end, such as a head ending after E2 82, returns cutAtEnd.
            // SniffText passes true when the head is only part of the file.
            if (i + k >= text.size()) return cutAtEnd;
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

// prefix has to be lower case already, because only text is folded, and only for ASCII.
bool startsWithFold(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (AsciiToLower(text[i]) != prefix[i]) return false;
    return true;
}

std::size_t findFold(std::string_view text, std::string_view what) {
    // Tries each start in turn; the lengths MakeExtract passes in bound the work.
    for (std::size_t i = 0; i + what.size() <= text.size(); ++i)
        if (startsWithFold(text.substr(i), what)) return i;
    return std::string_view::npos;
}

std::string_view withoutBom(std::string_view text) {
    return text.starts_with(kUtf8Bom) ? text.substr(kUtf8Bom.size()) : text;
}

}  // namespace

std::string LowerCaseExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // A name without a dot, or whose only dot comes first such as ".bashrc", has no extension.
    // "a." gives an empty one, and "x.tar.gz" gives "gz".
    if (dot == std::string_view::npos || dot == 0) return {};
    return AsciiLowerCase(name.substr(dot + 1));
}

bool IsBinaryExtension(std::string_view extension) {
    return listed(kBinaryExtensions, extension);
}

// Sorted, with each extension followed by ";". Binary extensions are not included.
std::string TextExtensionList() {
    std::vector<std::string_view> all;
    using TList = std::span<const std::string_view>;
    for (TList list : {TList(kTextExtensions), TList(kHtmlExtensions), TList(kMarkupExtensions)})
        all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end());
    std::string text;
    for (std::string_view e : all) {
        text += e;
        text += ';';
    }
    return text;
}

ETextKind SniffText(std::string_view name, std::string_view head, bool headIsWhole) {
    // Only the first kSniffBytes are judged, even when more bytes are given.
    head = head.substr(0, kSniffBytes);
    const std::string extension = LowerCaseExtension(name);
    // A binary extension or any NUL byte rules the file out, whatever the rest holds.
    if (listed(kBinaryExtensions, extension)) return ETextKind::None;
    if (head.find('\0') != std::string_view::npos) return ETextKind::None;

    std::size_t controls = 0, high = 0;
    for (char ch : head) {
        const auto c = static_cast<unsigned char>(ch);
        controls += isControl(c);
        high += c >= 0x80;
    }
    const bool known = listed(kTextExtensions, extension) || listed(kHtmlExtensions, extension) ||
                       listed(kMarkupExtensions, extension);
    // Known extensions allow up to 10% control bytes, others only 1%. For example, a 1000-byte
    // head with 11 control bytes fails without a known extension, while with .txt up to 100 pass.
    // Unknown types with over 5% bytes at 0x80 or above must also be UTF-8.
    if (known) {
        if (controls * 10 > head.size()) return ETextKind::None;
    } else {
        if (controls * 100 > head.size()) return ETextKind::None;
        if (high * 20 > head.size() && !isUtf8(head, !headIsWhole)) return ETextKind::None;
    }

    if (listed(kHtmlExtensions, extension)) return ETextKind::Html;
    if (listed(kMarkupExtensions, extension)) return ETextKind::Markup;
    // Skips a BOM and any bytes up to space. Then "<!doctype html" or "<html", in any case, means
    // HTML, and a case-sensitive "<?xml" means markup.
    if (extension.empty()) {
        std::string_view start = withoutBom(head);
        while (!start.empty() && static_cast<unsigned char>(start.front()) <= ' ')
            start.remove_prefix(1);
        if (startsWithFold(start, "<!doctype html") || startsWithFold(start, "<html"))
            return ETextKind::Html;
        if (start.starts_with("<?xml")) return ETextKind::Markup;
    }
    return ETextKind::Plain;
}

std::string MakeExtract(ETextKind kind, std::string_view content, std::size_t maxBytes) {
    content = withoutBom(content);
    // Kinds other than HTML get the content after the BOM, cut by Utf8SafePrefix to maxBytes.
    if (kind != ETextKind::Html) return std::string(Utf8SafePrefix(content, maxBytes));

    // The gateway treats an extract as HTML when it holds "<HTML>" in any case.
    constexpr std::string_view kMarker = "<html>";
    // Where the body starts, when it starts near the top (it does in real pages).
    constexpr std::size_t kBodySearchBytes = 64 * 1024;
    // "<body" is looked for only in the first 64 KiB. When it is found, the extract starts at that
    // tag and drops the head, so the marker is prepended to keep the gateway treating it as HTML.
    const std::size_t body = findFold(content.substr(0, kBodySearchBytes), "<body");
    std::string extract;
    if (body != std::string_view::npos) {
        extract = kMarker;
        content = content.substr(body);
    } else if (findFold(content.substr(0, maxBytes), kMarker) == std::string_view::npos) {
        extract = kMarker;
    }
    // When maxBytes is no larger than the 6-byte marker, the result is empty rather than a lone
    // marker.
    if (extract.size() >= maxBytes) return {};
    // The content gets the remaining room. For example, maxBytes 100 with the marker leaves 94
    // bytes.
    extract += Utf8SafePrefix(content, maxBytes - extract.size());
    return extract;
}
