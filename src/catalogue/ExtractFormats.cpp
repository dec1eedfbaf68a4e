/*
 * Maps file names and extensions to document formats and their size caps. DocumentFormatOf
 * binary-searches the kFormats table, and FileFormatOf adds compressed tar names on top of it.
 * ContentExtensionList merges kExtensionList with TextExtensionList and leaves out the archives.
 * kFormats and kExtensionList hold the same extensions, both in byte order.
 */
#include "catalogue/ExtractFormats.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "catalogue/ScanText.h"

namespace {

struct TFormatName {
    std::string_view extension;
    EDocumentFormat format;
};

// In byte order of the extensions.
constexpr TFormatName kFormats[] = {
    {"7z", EDocumentFormat::Archive},       {"cpio", EDocumentFormat::Archive},
    {"docm", EDocumentFormat::WordXml},     {"docx", EDocumentFormat::WordXml},
    {"dotx", EDocumentFormat::WordXml},     {"epub", EDocumentFormat::Epub},
    {"flac", EDocumentFormat::Audio},       {"iso", EDocumentFormat::Archive},
    {"jpe", EDocumentFormat::Photo},        {"jpeg", EDocumentFormat::Photo},
    {"jpg", EDocumentFormat::Photo},        {"m4a", EDocumentFormat::Audio},
    {"m4b", EDocumentFormat::Audio},        {"mp3", EDocumentFormat::Audio},
    {"odg", EDocumentFormat::OpenDocument}, {"odp", EDocumentFormat::OpenDocument},
    {"ods", EDocumentFormat::OpenDocument}, {"odt", EDocumentFormat::OpenDocument},
    {"oga", EDocumentFormat::Audio},        {"ogg", EDocumentFormat::Audio},
    {"opus", EDocumentFormat::Audio},       {"otp", EDocumentFormat::OpenDocument},
    {"ots", EDocumentFormat::OpenDocument}, {"ott", EDocumentFormat::OpenDocument},
    {"pdf", EDocumentFormat::Pdf},          {"potx", EDocumentFormat::SlidesXml},
    {"ppsx", EDocumentFormat::SlidesXml},   {"pptm", EDocumentFormat::SlidesXml},
    {"pptx", EDocumentFormat::SlidesXml},   {"rtf", EDocumentFormat::Rtf},
    {"tar", EDocumentFormat::Archive},      {"tbz", EDocumentFormat::Archive},
    {"tbz2", EDocumentFormat::Archive},     {"tgz", EDocumentFormat::Archive},
    {"txz", EDocumentFormat::Archive},      {"xlsm", EDocumentFormat::SheetXml},
    {"xlsx", EDocumentFormat::SheetXml},    {"xltx", EDocumentFormat::SheetXml},
    {"zip", EDocumentFormat::Archive},
};

// The same extensions as kFormats, each ended by ';'.
constexpr std::string_view kExtensionList =
    "7z;cpio;docm;docx;dotx;epub;flac;iso;jpe;jpeg;jpg;m4a;m4b;mp3;odg;odp;ods;odt;oga;ogg;opus;"
    "otp;ots;ott;pdf;potx;ppsx;pptm;pptx;rtf;tar;tbz;tbz2;tgz;txz;xlsm;xlsx;xltx;zip;";

// Compressions of a tar file: "x.tar.gz" is an archive, "x.gz" one compressed file.
constexpr std::string_view kTarCompressions[] = {"bz2", "gz", "lz", "lz4", "lzma", "xz", "zst"};

}  // namespace

EDocumentFormat DocumentFormatOf(std::string_view extension) {
    // lower_bound needs kFormats sorted by extension in byte order ("7z" first, as '7' sorts
    // before letters); only an exact match counts, so "jp" lands on "jpe" and gives None.
    const auto* at =
        std::lower_bound(std::begin(kFormats), std::end(kFormats), extension,
                         [](const TFormatName& f, std::string_view e) { return f.extension < e; });
    return at != std::end(kFormats) && at->extension == extension ? at->format
                                                                  : EDocumentFormat::None;
}

EDocumentFormat FileFormatOf(std::string_view name) {
    const std::string extension = LowerCaseExtension(name);
    const EDocumentFormat format = DocumentFormatOf(extension);
    if (format != EDocumentFormat::None) return format;
    // An unknown extension that is a tar compression may still name an archive: "x.tar.gz" loses
    // ".gz" and is Archive because what remains ends in ".tar".
    if (std::find(std::begin(kTarCompressions), std::end(kTarCompressions), extension) ==
        std::end(kTarCompressions))
        return EDocumentFormat::None;
    // Cuts the extension and the dot before it.
    name.remove_suffix(extension.size() + 1);
    return LowerCaseExtension(name) == "tar" ? EDocumentFormat::Archive : EDocumentFormat::None;
}

std::uint64_t DocumentSizeCap(EDocumentFormat format) {
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    switch (format) {
        case EDocumentFormat::None:
            return 0;
        case EDocumentFormat::Pdf:
            return 256 * kMiB;  // scanned pages make large files of little text
        case EDocumentFormat::Epub:
            return 128 * kMiB;
        case EDocumentFormat::Rtf:
            return 64 * kMiB;  // pictures are stored as hex text
        case EDocumentFormat::Archive:
        case EDocumentFormat::Audio:
        case EDocumentFormat::Photo:
            // 1 TiB, in effect no limit.
            return std::uint64_t{1} << 40;  // streamed, or only where the tags lie
        default:
            // OpenDocument and the Office Open XML formats.
            return 64 * kMiB;
    }
}

std::string_view DocumentExtensionList() {
    return kExtensionList;
}

std::string ContentExtensionList() {
    // Kept in a named string because the views below point into it.
    const std::string text = TextExtensionList();
    std::vector<std::string_view> all;
    for (std::string_view list : {std::string_view(text), kExtensionList}) {
        // Splits on ';': "a;b;" gives "a" and "b", and a last piece without ';' runs to the end.
        while (!list.empty()) {
            const std::size_t end = list.find(';');
            all.push_back(list.substr(0, end));
            list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
        }
    }
    // Archives are listed by their members, not read as a text of their own.
    std::erase_if(
        all, [](std::string_view e) { return DocumentFormatOf(e) == EDocumentFormat::Archive; });
    // Sorting then unique keeps one copy of an extension that both lists hold.
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    std::string joined;
    for (std::string_view e : all) {
        joined += e;
        joined += ';';
    }
    return joined;
}
