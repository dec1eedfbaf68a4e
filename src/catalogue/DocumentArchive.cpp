#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "catalogue/ArchiveListing.h"
#include "catalogue/DocumentText.h"
#include "catalogue/ScanText.h"

namespace {

// The members listed at most; the start of a text member read at most.
constexpr std::size_t kMaxMembers = 100000;
constexpr std::size_t kMaxMemberText = std::size_t{1} << 20;

std::string errorOf(archive* a) {
    const char* text = ::archive_error_string(a);
    return text != nullptr ? text : "unknown error";
}

// The start of the current member, up to `limit` bytes; empty when it cannot be
// read (an encrypted member, a damaged one).
std::string memberStart(archive* a, std::size_t limit) {
    std::string bytes(limit, '\0');
    std::size_t have = 0;
    while (have < limit) {
        const la_ssize_t n = ::archive_read_data(a, bytes.data() + have, limit - have);
        if (n < 0) return {};
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    bytes.resize(have);
    return bytes;
}

}  // namespace

std::string ArchiveListingOf(int fd, std::size_t maxText) {
    std::unique_ptr<archive, int (*)(archive*)> a(::archive_read_new(), ::archive_read_free);
    if (!a) throw std::bad_alloc();
    ::archive_read_support_filter_all(a.get());
    ::archive_read_support_format_all(a.get());
    if (::archive_read_open_fd(a.get(), fd, 64 * 1024) != ARCHIVE_OK)
        throw std::runtime_error("not a readable archive: " + errorOf(a.get()));
    std::string listing;
    std::size_t members = 0, textBytes = 0;
    archive_entry* entry = nullptr;
    while (members < kMaxMembers) {
        const int status = ::archive_read_next_header(a.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status < ARCHIVE_WARN) {
            // A damaged or cut archive keeps the members listed before the damage.
            if (members == 0)
                throw std::runtime_error("not a readable archive: " + errorOf(a.get()));
            break;
        }
        const char* path = ::archive_entry_pathname(entry);
        if (path == nullptr) continue;
        TArchiveMember m;
        m.path = path;
        m.directory = ::archive_entry_filetype(entry) == AE_IFDIR;
        m.size = ::archive_entry_size_is_set(entry) && ::archive_entry_size(entry) > 0
                     ? static_cast<std::uint64_t>(::archive_entry_size(entry))
                     : 0;
        m.modified = ::archive_entry_mtime_is_set(entry) ? ::archive_entry_mtime(entry) : 0;
        const std::string name = m.path.substr(m.path.rfind('/') + 1);
        if (!m.directory && ::archive_entry_filetype(entry) == AE_IFREG && textBytes < maxText &&
            !::archive_entry_is_encrypted(entry) && !IsBinaryExtension(LowerCaseExtension(name))) {
            std::string start = memberStart(a.get(), std::min(kMaxMemberText, maxText - textBytes));
            const bool whole = m.size <= start.size();
            m.kind = start.empty() ? ETextKind::None : SniffText(name, start, whole);
            if (m.kind != ETextKind::None) {
                textBytes += start.size();
                m.text = std::move(start);
            }
        }
        AppendArchiveMember(m, listing);
        ++members;
    }
    return listing;
}
