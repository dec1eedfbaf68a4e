/*
 * Turns an open document descriptor into plain text. Archives, audio and photos go to their own
 * readers. Other formats are read whole by readAll under DocumentSizeCap, then go to one of three
 * readers: PDF through poppler page by page, RTF through RtfToText, and the rest through zipText.
 * zipText picks text members by memberOrder, converts each with AppendXmlText and joins them in
 * order. Each path stops at maxBytes, and separate puts a newline between pages or members.
 */
#include "catalogue/DocumentText.h"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "catalogue/DocumentTags.h"
#include "catalogue/RtfText.h"
#include "catalogue/XmlText.h"

namespace {

// A zip bomb expands no further than this, all members together: markup is
// seldom 64 times its text.
std::size_t maxExpandedBytes(std::size_t maxText) {
    // maxText 4096 gives 256 KiB, which is raised to 1 MiB; 8 MiB gives 512 MiB, which is lowered
    // to 256 MiB.
    return std::clamp<std::size_t>(maxText * 64, std::size_t{1} << 20, std::size_t{256} << 20);
}

// Reads from offset 0 with pread in 1 MiB steps, leaving the descriptor's own offset alone. The
// cap is checked before each step, so it throws once more than cap bytes have arrived; EINTR
// retries the same step and a 0-byte read ends the file.
std::string readAll(int fd, std::uint64_t cap) {
    std::string bytes;
    for (;;) {
        const std::size_t have = bytes.size();
        if (have > cap) throw std::runtime_error("larger than the size limit of its format");
        bytes.resize(have + (std::size_t{1} << 20));
        const ssize_t n =
            ::pread(fd, bytes.data() + have, bytes.size() - have, static_cast<off_t>(have));
        if (n < 0) {
            bytes.resize(have);
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "read");
        }
        bytes.resize(have + static_cast<std::size_t>(n));
        if (n == 0) return bytes;
    }
}

// Adds a newline unless the text is empty or already ends with one, so parts do not run together
// and the first gets no blank line before it.
void separate(std::string& text) {
    if (!text.empty() && text.back() != '\n') text += '\n';
}

std::string pdfText(const std::string& bytes, std::size_t maxBytes) {
    // load_from_raw_data takes an int length.
    if (bytes.size() > INT32_MAX) throw std::runtime_error("too large for the PDF reader");
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
    if (!document) throw std::runtime_error("not a readable PDF");
    if (document->is_locked()) throw std::runtime_error("encrypted");
    std::string text;
    const int pages = document->pages();
    for (int i = 0; i < pages && text.size() < maxBytes; ++i) {
        std::unique_ptr<poppler::page> page(document->create_page(i));
        if (!page) continue;
        const std::vector<char> utf8 = page->text().to_utf8();
        separate(text);
        // Only the room left goes in: with maxBytes 100, 95 bytes so far and a 20-byte page, 5
        // bytes are added; the inner min keeps the room at 0 once the limit is passed.
        text.append(utf8.data(), std::min(utf8.size(), maxBytes - std::min(maxBytes, text.size())));
    }
    return text;
}

// The number in "ppt/slides/slide12.xml", or -1 when the name is not a slide.
long slideNumber(std::string_view name) {
    constexpr std::string_view kPrefix = "ppt/slides/slide";
    if (!name.starts_with(kPrefix) || !name.ends_with(".xml")) return -1;
    const std::string_view digits = name.substr(kPrefix.size(), name.size() - kPrefix.size() - 4);
    // Six digits keep the number far from overflow; "slide.xml" has no digits and is not a slide.
    if (digits.empty() || digits.size() > 6) return -1;
    long n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The order of a member among the text parts of `format`; -1: not a text part.
long memberOrder(EDocumentFormat format, std::string_view name) {
    // All formats but SlidesXml give order 0, so the stable sort in zipText keeps their archive
    // order; slides sort by number, putting slide10 after slide2.
    switch (format) {
        case EDocumentFormat::OpenDocument:
            return name == "content.xml" ? 0 : -1;
        case EDocumentFormat::WordXml:
            return name == "word/document.xml" ? 0 : -1;
        case EDocumentFormat::SheetXml:
            return name == "xl/sharedStrings.xml" ? 0 : -1;
        case EDocumentFormat::SlidesXml:
            return slideNumber(name);
        case EDocumentFormat::Epub: {
            std::string lower(name);
            for (char& c : lower)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            return lower.ends_with(".xhtml") || lower.ends_with(".html") || lower.ends_with(".htm")
                       ? 0
                       : -1;
        }
        default:
            return -1;
    }
}

// Reads each text member of the zip in full, counting the expanded bytes of all of them together
// against maxExpandedBytes, and stops after the member that brings the text to maxBytes.
std::string zipText(const std::string& bytes, EDocumentFormat format, std::size_t maxBytes) {
    std::unique_ptr<archive, int (*)(archive*)> zip(::archive_read_new(), ::archive_read_free);
    if (!zip) throw std::bad_alloc();
    ::archive_read_support_format_zip(zip.get());
    if (::archive_read_open_memory(zip.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
        throw std::runtime_error(std::string("not a zip file: ") +
                                 ::archive_error_string(zip.get()));
    std::vector<std::pair<long, std::string>> parts;  // order, text
    std::size_t expanded = 0, textBytes = 0;
    const std::size_t expansionCap = maxExpandedBytes(maxBytes);
    bool found = false;
    std::string member;
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = ::archive_read_next_header(zip.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        // A warning still gives a usable header; only failed and fatal statuses stop the read.
        if (status < ARCHIVE_WARN)
            throw std::runtime_error(std::string("damaged zip: ") +
                                     ::archive_error_string(zip.get()));
        const char* path = ::archive_entry_pathname(entry);
        const long order = path != nullptr ? memberOrder(format, path) : -1;
        // libarchive skips the data of a passed-over member when the next header is read.
        if (order < 0) continue;
        found = true;
        if (::archive_entry_is_encrypted(entry)) throw std::runtime_error("encrypted");
        member.clear();
        char buffer[64 * 1024];
        for (;;) {
            const la_ssize_t n = ::archive_read_data(zip.get(), buffer, sizeof buffer);
            if (n < 0)
                throw std::runtime_error(std::string("damaged zip member: ") +
                                         ::archive_error_string(zip.get()));
            if (n == 0) break;
            expanded += static_cast<std::size_t>(n);
            if (expanded > expansionCap) throw std::runtime_error("expands beyond the size limit");
            member.append(buffer, static_cast<std::size_t>(n));
        }
        std::string text;
        // Each member gets only the room the earlier ones left.
        AppendXmlText(member, text, maxBytes - std::min(maxBytes, textBytes));
        textBytes += text.size();
        parts.emplace_back(order, std::move(text));
        if (textBytes >= maxBytes) break;
    }
    // A zip without any text member of the format fails rather than giving empty text.
    if (!found) throw std::runtime_error("no text part found");
    std::stable_sort(parts.begin(), parts.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    for (const auto& part : parts) {
        separate(text);
        text += part.second;
    }
    // The separators can carry the joined text past maxBytes.
    if (text.size() > maxBytes) text.resize(maxBytes);
    return text;
}

// Discards poppler's debug and error messages.
void quiet(const std::string&, void*) {}

}  // namespace

std::string DocumentText(int fd, EDocumentFormat format, std::size_t maxBytes,
                         unsigned archiveDepth) {
    // These three are handed on before readAll, so they are never read whole here.
    if (format == EDocumentFormat::Archive) return ArchiveListingOf(fd, maxBytes, archiveDepth);
    if (format == EDocumentFormat::Audio) return AudioTagText(fd);
    if (format == EDocumentFormat::Photo) return PhotoTagText(PhotoStart(fd));
    const std::uint64_t cap = DocumentSizeCap(format);
    // Only None has a cap of 0.
    if (cap == 0) throw std::runtime_error("not a document format");
    const std::string bytes = readAll(fd, cap);
    switch (format) {
        case EDocumentFormat::Pdf:
            poppler::set_debug_error_function(quiet, nullptr);
            return pdfText(bytes, maxBytes);
        case EDocumentFormat::Rtf:
            return RtfToText(bytes, maxBytes);
        default:
            return zipText(bytes, format, maxBytes);
    }
}
