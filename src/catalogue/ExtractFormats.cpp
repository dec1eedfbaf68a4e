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
    {"docm", EDocumentFormat::WordXml},     {"docx", EDocumentFormat::WordXml},
    {"dotx", EDocumentFormat::WordXml},     {"epub", EDocumentFormat::Epub},
    {"odg", EDocumentFormat::OpenDocument}, {"odp", EDocumentFormat::OpenDocument},
    {"ods", EDocumentFormat::OpenDocument}, {"odt", EDocumentFormat::OpenDocument},
    {"otp", EDocumentFormat::OpenDocument}, {"ots", EDocumentFormat::OpenDocument},
    {"ott", EDocumentFormat::OpenDocument}, {"pdf", EDocumentFormat::Pdf},
    {"potx", EDocumentFormat::SlidesXml},   {"ppsx", EDocumentFormat::SlidesXml},
    {"pptm", EDocumentFormat::SlidesXml},   {"pptx", EDocumentFormat::SlidesXml},
    {"rtf", EDocumentFormat::Rtf},          {"xlsm", EDocumentFormat::SheetXml},
    {"xlsx", EDocumentFormat::SheetXml},    {"xltx", EDocumentFormat::SheetXml},
};

constexpr std::string_view kExtensionList =
    "docm;docx;dotx;epub;odg;odp;ods;odt;otp;ots;ott;pdf;potx;ppsx;pptm;pptx;rtf;xlsm;xlsx;xltx;";

}  // namespace

EDocumentFormat DocumentFormatOf(std::string_view extension) {
    const auto* at =
        std::lower_bound(std::begin(kFormats), std::end(kFormats), extension,
                         [](const TFormatName& f, std::string_view e) { return f.extension < e; });
    return at != std::end(kFormats) && at->extension == extension ? at->format
                                                                  : EDocumentFormat::None;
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
        default:
            return 64 * kMiB;
    }
}

std::string_view DocumentExtensionList() {
    return kExtensionList;
}

std::string ContentExtensionList() {
    const std::string text = TextExtensionList();
    std::vector<std::string_view> all;
    for (std::string_view list : {std::string_view(text), kExtensionList}) {
        while (!list.empty()) {
            const std::size_t end = list.find(';');
            all.push_back(list.substr(0, end));
            list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
        }
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    std::string joined;
    for (std::string_view e : all) {
        joined += e;
        joined += ';';
    }
    return joined;
}
