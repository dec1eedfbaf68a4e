// Which files are documents, and the extension list INDEX.IDX gets.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "catalogue/ExtractFormats.h"

namespace {

// Every item must end with ';'. A missing final ';' is reported, and the rest of the string is
// taken as one last item so the loop still ends.
std::vector<std::string> split(std::string_view list) {
    std::vector<std::string> items;
    while (!list.empty()) {
        const std::size_t end = list.find(';');
        EXPECT_NE(end, std::string_view::npos) << "every item ends with ';'";
        items.emplace_back(list.substr(0, end));
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
    }
    return items;
}

}  // namespace

TEST(ExtractFormats, FormatsByExtension) {
    const struct {
        std::string extension;
        EDocumentFormat format;
    } cases[] = {
        {"pdf", EDocumentFormat::Pdf},
        {"odt", EDocumentFormat::OpenDocument},
        {"ods", EDocumentFormat::OpenDocument},
        {"docx", EDocumentFormat::WordXml},
        {"xlsx", EDocumentFormat::SheetXml},
        {"pptx", EDocumentFormat::SlidesXml},
        {"epub", EDocumentFormat::Epub},
        {"rtf", EDocumentFormat::Rtf},
        {"doc", EDocumentFormat::None},
        {"txt", EDocumentFormat::None},
        {"", EDocumentFormat::None},
        {"zzz", EDocumentFormat::None},
    };
    for (const auto& c : cases) EXPECT_EQ(DocumentFormatOf(c.extension), c.format) << c.extension;

    // The table is searched by halves: every listed extension must be found.
    for (const std::string& e : split(DocumentExtensionList())) {
        // Each listed extension must map to a format, and that format must have a size cap above
        // zero.
        EXPECT_NE(DocumentFormatOf(e), EDocumentFormat::None) << e;
        EXPECT_GT(DocumentSizeCap(DocumentFormatOf(e)), 0u) << e;
    }
}

// On the sorted list, adjacent_find finding nothing proves there are no duplicates at all. The
// list holds document and plain-text extensions but not zip.
TEST(ExtractFormats, ContentExtensionListIsSortedAndWhole) {
    const std::vector<std::string> all = split(ContentExtensionList());
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    for (const std::string e : {"docx", "pdf", "rtf", "txt", "html", "xml"})
        EXPECT_TRUE(std::binary_search(all.begin(), all.end(), e)) << e;
    EXPECT_FALSE(std::binary_search(all.begin(), all.end(), "zip"));
    // 3 × 255 = 765 bytes is the most the list may take.
    EXPECT_LE(ContentExtensionList().size(), 3u * 255u) << "fits INDEX.IDX's three fields";
}
