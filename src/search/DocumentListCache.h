#pragma once
// The records of recently browsed document lists, kept in memory so that a folder
// page compares paths instead of reading and splitting the whole DOC_FAN.IDX again.
// A list is known by its file's device, inode, size and modification time: a
// rescan swaps in a new directory (a new inode), so its list is read afresh.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Every record of one document list: the texts one after another, and where each
// record's text lies.
struct TDocumentRecords {
    struct TRecord {
        std::uint32_t at = 0;
        std::uint32_t size = 0;
        std::int32_t number = 0;
    };
    std::string texts;
    std::vector<TRecord> records;

    std::string_view Text(const TRecord& r) const {
        return std::string_view(texts).substr(r.at, r.size);
    }
    std::size_t Bytes() const { return texts.size() + records.size() * sizeof(TRecord); }
};

class TDocumentListCache {
  public:
    // Holds lists of at most `maxBytes` together; the least recently used go first.
    explicit TDocumentListCache(std::size_t maxBytes) : maxBytes_(maxBytes) {}

    // The records of the open document list `fd`, from memory or read now (then
    // kept). Null for a list of more than half the budget: the caller walks it.
    // Throws EInOutError (naming `shownName`) when it cannot be read. Safe from any thread.
    std::shared_ptr<const TDocumentRecords> Records(int fd, const std::string& shownName);

    // The cache of the gateway's folder pages (64 MiB).
    static TDocumentListCache& Shared();

  private:
    struct TEntry {
        dev_t device;
        ino_t inode;
        off_t size;
        std::int64_t modified;  // nanoseconds
        std::shared_ptr<const TDocumentRecords> records;
    };
    std::size_t maxBytes_;
    std::mutex mutex_;
    std::list<TEntry> entries_;  // most recently used first
    std::size_t bytes_ = 0;
};
