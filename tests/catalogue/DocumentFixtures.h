#pragma once
// Small documents made in the test: zip-based ones through libarchive's writer, a
// PDF of one page written out by hand with its cross-reference table.

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TZipMember {
    std::string name;
    std::string bytes;
};

// An archive of the members made by libarchive's writer: zip (deflated) unless
// `tarFilter` names a compression for a tar ("gzip", "xz", "none"). With a
// passphrase, an encrypted zip (empty result when this libarchive cannot encrypt).
// A member whose name ends in '/' is a directory.
inline std::string MakeArchive(const std::vector<TZipMember>& members,
                               const char* passphrase = nullptr, const char* tarFilter = nullptr) {
    std::vector<char> buffer(std::size_t{4} << 20);
    std::size_t used = 0;
    archive* a = archive_write_new();
    if (tarFilter != nullptr) {
        archive_write_set_format_pax_restricted(a);
        if (std::string_view(tarFilter) != "none") archive_write_add_filter_by_name(a, tarFilter);
    } else {
        archive_write_set_format_zip(a);
    }
    if (passphrase != nullptr &&
        (archive_write_set_options(a, "zip:encryption=zipcrypt") != ARCHIVE_OK ||
         archive_write_set_passphrase(a, passphrase) != ARCHIVE_OK)) {
        archive_write_free(a);
        return {};
    }
    archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
    for (const TZipMember& m : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, m.name.c_str());
        const bool directory = !m.name.empty() && m.name.back() == '/';
        archive_entry_set_filetype(e, directory ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(e, directory ? 0755 : 0644);
        archive_entry_set_mtime(e, 1600000000, 0);
        archive_entry_set_size(e, static_cast<la_int64_t>(m.bytes.size()));
        archive_write_header(a, e);
        if (!directory) archive_write_data(a, m.bytes.data(), m.bytes.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    return std::string(buffer.data(), used);
}

inline std::string MakeZip(const std::vector<TZipMember>& members,
                           const char* passphrase = nullptr) {
    return MakeArchive(members, passphrase);
}

// A one-page PDF showing `line` (no parentheses or backslashes in it) in Helvetica.
inline std::string MakePdf(const std::string& line) {
    const std::string stream = "BT /F1 12 Tf 10 50 Td (" + line + ") Tj ET";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 100] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string pdf = "%PDF-1.1\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// The fixtures by file name: one document of each format, each holding its own
// word ("Odtword", "Docxword", ...) and, in the office formats, a word split over
// two runs.
inline std::vector<std::pair<std::string, std::string>> DocumentFixtures() {
    return {
        {"letter.odt",
         MakeZip({{"mimetype", "application/vnd.oasis.opendocument.text"},
                  {"content.xml",
                   "<?xml version=\"1.0\"?><office:document-content><office:body><office:text>"
                   "<text:h>Odtword heading</text:h><text:p>Green<text:span>house</text:span>"
                   "<text:s/>tomatoes &amp; basil</text:p></office:text></office:body>"
                   "</office:document-content>"}})},
        {"report.docx",
         MakeZip({{"[Content_Types].xml", "<Types/>"},
                  {"word/document.xml",
                   "<w:document><w:body><w:p><w:r><w:t>Docxword</w:t></w:r></w:p><w:p><w:r>"
                   "<w:t>Light</w:t></w:r><w:r><w:t xml:space=\"preserve\">house keeper"
                   "</w:t></w:r><w:r><w:instrText>HYPERLINK</w:instrText></w:r></w:p>"
                   "</w:body></w:document>"}})},
        {"sheet.xlsx", MakeZip({{"xl/sharedStrings.xml",
                                 "<sst><si><t>Xlsxword</t></si><si><t>Quarterly</t></si></sst>"},
                                {"xl/worksheets/sheet1.xml", "<worksheet/>"}})},
        {"talk.pptx",
         MakeZip({{"ppt/slides/slide10.xml", "<p:sld><a:p><a:t>Tenthslide</a:t></a:p></p:sld>"},
                  {"ppt/slides/slide2.xml", "<p:sld><a:p><a:t>Pptxword</a:t></a:p></p:sld>"},
                  {"ppt/slides/_rels/slide2.xml.rels", "<Relationships/>"}})},
        {"book.epub",
         MakeZip({{"mimetype", "application/epub+zip"},
                  {"OEBPS/style.css", "body { font-family: Cssword; }"},
                  {"OEBPS/ch1.xhtml",
                   "<!DOCTYPE html><html><head><title>Epubword</title><style>p{}</style>"
                   "</head><body><p>Chapter&#160;one</p></body></html>"}})},
        {"menu.pdf", MakePdf("Pdfword marmalade kitchen")},
        {"note.rtf",
         "{\\rtf1\\ansi{\\fonttbl{\\f0 Fontword;}}\\f0 Rtfword caf\\'e9 \\u8364? saffron\\par}"},
    };
}
