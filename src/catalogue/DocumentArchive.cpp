#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "catalogue/ArchiveListing.h"
#include "catalogue/DocumentText.h"
#include "catalogue/ExtractFormats.h"
#include "catalogue/ScanText.h"

namespace {

// The members listed at most; the start of a text member read at most.
constexpr std::size_t kMaxMembers = 100000;
constexpr std::size_t kMaxMemberText = std::size_t{1} << 20;
// The most read of an archive inside an archive.
constexpr std::size_t kMaxNestedBytes = std::size_t{256} << 20;
// A member path longer than any path a file system takes is left out, and the
// listing ends once the paths listed hold this many bytes: a small archive of
// very long names would otherwise make a listing, and a catalogue, of gigabytes.
constexpr std::size_t kMaxMemberPath = 4096;
constexpr std::size_t kMaxListedPathBytes = std::size_t{64} << 20;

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

// What the listing of one archive and the archives inside it share.
struct TListingState {
    std::size_t maxText = 0;
    std::size_t members = 0;
    std::size_t textBytes = 0;
    std::size_t pathBytes = 0;
    std::string listing;
};

// A member of an outer archive read as an archive of its own: libarchive's read
// callback pulls the member's bytes from the outer reader, up to a cap.
struct TNestedSource {
    archive* outer = nullptr;
    std::size_t left = kMaxNestedBytes;
    char buffer[64 * 1024];
};

la_ssize_t readNested(archive*, void* data, const void** block) {
    auto* source = static_cast<TNestedSource*>(data);
    *block = source->buffer;
    if (source->left == 0) return 0;
    const la_ssize_t n = ::archive_read_data(source->outer, source->buffer,
                                             std::min(sizeof source->buffer, source->left));
    if (n < 0) return ARCHIVE_FATAL;
    source->left -= static_cast<std::size_t>(n);
    return n;
}

void listMembers(archive* a, const std::string& prefix, unsigned depth, TListingState& state);

// The members of the current member of `outer`, an archive itself, below `prefix`.
void listNested(archive* outer, const std::string& prefix, unsigned depth, TListingState& state) {
    std::unique_ptr<archive, int (*)(archive*)> a(::archive_read_new(), ::archive_read_free);
    if (!a) throw std::bad_alloc();
    ::archive_read_support_filter_all(a.get());
    ::archive_read_support_format_all(a.get());
    auto source = std::make_unique<TNestedSource>();
    source->outer = outer;
    if (::archive_read_open(a.get(), source.get(), nullptr, readNested, nullptr) != ARCHIVE_OK)
        return;  // kept by name
    listMembers(a.get(), prefix, depth, state);
}

// Appends the members of `a` to the listing, their paths after `prefix`; stops
// quietly at damage once a member is listed.
void listMembers(archive* a, const std::string& prefix, unsigned depth, TListingState& state) {
    archive_entry* entry = nullptr;
    bool any = false;
    while (state.members < kMaxMembers && state.pathBytes < kMaxListedPathBytes) {
        const int status = ::archive_read_next_header(a, &entry);
        if (status == ARCHIVE_EOF) break;
        if (status < ARCHIVE_WARN) {
            // A damaged or cut archive keeps the members listed before the damage.
            if (!any && prefix.empty())
                throw std::runtime_error("not a readable archive: " + errorOf(a));
            break;
        }
        any = true;
        const char* path = ::archive_entry_pathname(entry);
        if (path == nullptr) continue;
        if (prefix.size() + std::char_traits<char>::length(path) > kMaxMemberPath) continue;
        TArchiveMember m;
        m.path = prefix + path;
        state.pathBytes += m.path.size();
        m.directory = ::archive_entry_filetype(entry) == AE_IFDIR;
        m.size = ::archive_entry_size_is_set(entry) && ::archive_entry_size(entry) > 0
                     ? static_cast<std::uint64_t>(::archive_entry_size(entry))
                     : 0;
        m.modified = ::archive_entry_mtime_is_set(entry) ? ::archive_entry_mtime(entry) : 0;
        const std::string name = m.path.substr(m.path.rfind('/') + 1);
        const bool regular = !m.directory && ::archive_entry_filetype(entry) == AE_IFREG &&
                             !::archive_entry_is_encrypted(entry);
        const bool nested = regular && depth > 1 && FileFormatOf(name) == EDocumentFormat::Archive;
        if (regular && !nested && state.textBytes < state.maxText &&
            !IsBinaryExtension(LowerCaseExtension(name))) {
            std::string start =
                memberStart(a, std::min(kMaxMemberText, state.maxText - state.textBytes));
            const bool whole = m.size <= start.size();
            m.kind = start.empty() ? ETextKind::None : SniffText(name, start, whole);
            if (m.kind != ETextKind::None) {
                state.textBytes += start.size();
                m.text = std::move(start);
            }
        }
        AppendArchiveMember(m, state.listing);
        ++state.members;
        if (nested) {
            const std::string inner = CleanMemberPath(m.path);
            if (!inner.empty()) listNested(a, inner + "/", depth - 1, state);
        }
    }
}

}  // namespace

std::string ArchiveListingOf(int fd, std::size_t maxText, unsigned depth) {
    std::unique_ptr<archive, int (*)(archive*)> a(::archive_read_new(), ::archive_read_free);
    if (!a) throw std::bad_alloc();
    ::archive_read_support_filter_all(a.get());
    ::archive_read_support_format_all(a.get());
    if (::archive_read_open_fd(a.get(), fd, 64 * 1024) != ARCHIVE_OK)
        throw std::runtime_error("not a readable archive: " + errorOf(a.get()));
    TListingState state;
    state.maxText = maxText;
    listMembers(a.get(), {}, std::max(depth, 1u), state);
    return state.listing;
}
