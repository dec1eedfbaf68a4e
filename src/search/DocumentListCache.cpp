/*
 * Serves the records of a document list from a shared, size-bounded cache, keyed by the file's
 * device, inode, size and nanosecond modification time. A hit moves to the front of the list; a
 * miss reads the file outside the lock, adds it at the front and drops entries from the back until
 * the budget holds.
 */
#include "search/DocumentListCache.h"

#include <sys/stat.h>

#include <cerrno>

#include "indexfiles/DocumentListFile.h"
#include "indexfiles/DocumentListWalk.h"
#include "indexfiles/FileRead.h"

std::shared_ptr<const TDocumentRecords> TDocumentListCache::Records(int fd,
                                                                    const std::string& shownName) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw EInOutError(errno, shownName);
    // Seconds and nanoseconds joined into one count: 2 s and 5 ns give 2000000005, so two saves
    // within one second still differ.
    const std::int64_t modified =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // Texts take at most the file's bytes, and a record of some 100 bytes adds 12.
    const auto fileBytes = static_cast<std::size_t>(st.st_size);
    // With the 64 MiB shared budget, a file over 32 MiB is never read into memory here; the null
    // tells the caller to walk it.
    if (fileBytes > maxBytes_ / 2) return nullptr;
    {
        const std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->device == st.st_dev && it->inode == st.st_ino && it->size == st.st_size &&
                it->modified == modified) {
                // splice moves the hit to the front without copying its records.
                entries_.splice(entries_.begin(), entries_, it);
                return it->records;
            }
        }
    }
    // Read without the lock, so other pages are not held up by a slow file.
    auto records = std::make_shared<TDocumentRecords>();
    records->texts.reserve(fileBytes);
    records->records.reserve(fileBytes / 64);
    WalkDocumentList(
        fd, shownName, kDocumentNumberWidth, [&](std::int32_t number, std::string_view text) {
            records->records.push_back({static_cast<std::uint32_t>(records->texts.size()),
                                        static_cast<std::uint32_t>(text.size()), number});
            records->texts += text;
            return true;
        });

    if (records->Bytes() > maxBytes_) return records;  // this page only
    const std::lock_guard lock(mutex_);
    bytes_ += records->Bytes();
    entries_.push_front({st.st_dev, st.st_ino, st.st_size, modified, records});
    while (bytes_ > maxBytes_ && entries_.size() > 1) {
        bytes_ -= entries_.back().records->Bytes();
        entries_.pop_back();
    }
    return records;
}

TDocumentListCache& TDocumentListCache::Shared() {
    static TDocumentListCache cache(64u << 20);
    return cache;
}
