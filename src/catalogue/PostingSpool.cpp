/*
 * Holds postings in memory, up to a count derived from the byte budget. Each time that buffer is
 * full, spill sorts it by keyword and appends it as one run to a single temporary file, which is
 * opened at the first spill. ForEachList counting-sorts the buffer directly when nothing was
 * spilled. Otherwise it spills the rest and merges the runs, with one read cursor per run, taking
 * every cursor through keyword k before moving on to k + 1. Entries are handed out as
 * kFanEntrySize little-endian bytes each. After ForEachList the postings are gone and the file is
 * closed.
 */
#include "catalogue/PostingSpool.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "indexfiles/FanIndexFile.h"
#include "indexfiles/FileRead.h"

namespace {

// Postings read at a time from each run.
constexpr std::size_t kReadPostings = 8192;

// Appends the low kFanEntrySize bytes of entry, least significant byte first.
void appendEntry(std::string& list, std::uint32_t entry) {
    for (std::size_t b = 0; b < kFanEntrySize; ++b)
        list.push_back(static_cast<char>(entry >> (8 * b)));
}

}  // namespace

TPostingSpool::TPostingSpool(std::filesystem::path directory, std::size_t budgetBytes)
    : directory_(std::move(directory)),
      capacity_(std::max<std::size_t>(1, budgetBytes / sizeof(TPosting))) {}

TPostingSpool::~TPostingSpool() {
    if (fd_ >= 0) ::close(fd_);
}

void TPostingSpool::Add(std::uint32_t keyword, std::uint32_t entry) {
    // The spill happens before the push, so the buffer never grows past capacity_.
    if (buffer_.size() == capacity_) spill();
    // The first reservation is capped at 65536 postings, so a small index does not allocate the
    // whole budget. After a spill, clear keeps the reserved capacity.
    if (buffer_.capacity() == 0) buffer_.reserve(std::min<std::size_t>(capacity_, 1 << 16));
    buffer_.push_back({keyword, entry});
    ++count_;
}

void TPostingSpool::openFile() {
    // Unnamed where the file system allows it, so nothing is left behind even when
    // the process is killed; otherwise named and unlinked at once.
    fd_ = ::open(directory_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0) return;
    // Used when O_TMPFILE fails. mkostemp fills in the XXXXXX, and unlinking at once leaves only
    // the descriptor.
    std::string pattern = (directory_ / ".postings-XXXXXX").string();
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) throw EInOutError(errno, pattern);
    ::unlink(pattern.c_str());
}

void TPostingSpool::spill() {
    if (buffer_.empty()) return;
    if (fd_ < 0) openFile();
    // A stable sort keeps postings in the order they were added within each keyword.
    std::stable_sort(buffer_.begin(), buffer_.end(),
                     [](const TPosting& a, const TPosting& b) { return a.keyword < b.keyword; });
    const auto* bytes = reinterpret_cast<const char*>(buffer_.data());
    std::size_t left = buffer_.size() * sizeof(TPosting);
    // Runs are stored back to back, so the next one starts after all postings written so far.
    off_t at = static_cast<off_t>(written_ * sizeof(TPosting));
    while (left > 0) {
        const ssize_t n = ::pwrite(fd_, bytes, left, at);
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 bytes is reported as ENOSPC.
        if (n <= 0) throw EInOutError(n < 0 ? errno : ENOSPC, (directory_ / "(postings)").string());
        bytes += n;
        left -= static_cast<std::size_t>(n);
        at += n;
    }
    runs_.push_back({written_, buffer_.size()});
    written_ += buffer_.size();
    buffer_.clear();
}

void TPostingSpool::ForEachList(std::uint32_t keywordCount,
                                const std::function<void(std::uint32_t, std::string_view)>& list) {
    std::string entries;
    if (runs_.empty()) {
        // All in memory: a counting sort by keyword keeps each keyword's order.
        std::vector<std::size_t> start(std::size_t{keywordCount} + 1, 0);
        for (const TPosting& p : buffer_)
            if (p.keyword < keywordCount) ++start[p.keyword + 1];
        for (std::uint32_t k = 0; k < keywordCount; ++k) start[k + 1] += start[k];
        entries.resize(start[keywordCount] * kFanEntrySize);
        // Each keyword's next write position starts as a copy of its start.
        std::vector<std::size_t> next(start.begin(), start.end() - 1);
        for (const TPosting& p : buffer_) {
            if (p.keyword >= keywordCount) continue;
            char* out = entries.data() + next[p.keyword]++ * kFanEntrySize;
            for (std::size_t b = 0; b < kFanEntrySize; ++b)
                out[b] = static_cast<char>(p.entry >> (8 * b));
        }
        // Swapping with an empty vector releases the buffer's memory, which clear would keep.
        std::vector<TPosting>().swap(buffer_);
        const std::string_view all = entries;
        for (std::uint32_t k = 0; k < keywordCount; ++k)
            list(k,
                 all.substr(start[k] * kFanEntrySize, (start[k + 1] - start[k]) * kFanEntrySize));
        return;
    }

    // Spilling the remainder makes the last buffer a run too, so every posting goes through the
    // same merge.
    spill();
    std::vector<TPosting>().swap(buffer_);
    struct TCursor {
        std::uint64_t next;  // in the file, in postings
        std::uint64_t end;
        std::vector<TPosting> buffer;
        std::size_t at = 0;
    };
    std::vector<TCursor> cursors;
    for (const TRun& run : runs_) cursors.push_back({run.offset, run.offset + run.count, {}, 0});
    // The posting a cursor stands on, refilling its buffer; nullptr at the run's end.
    const auto current = [&](TCursor& c) -> const TPosting* {
        if (c.at < c.buffer.size()) return &c.buffer[c.at];
        if (c.next == c.end) return nullptr;
        // Reads at most kReadPostings at a time; the last chunk of a run may be shorter.
        c.buffer.resize(std::min<std::uint64_t>(kReadPostings, c.end - c.next));
        auto* bytes = reinterpret_cast<char*>(c.buffer.data());
        std::size_t left = c.buffer.size() * sizeof(TPosting);
        auto at = static_cast<off_t>(c.next * sizeof(TPosting));
        while (left > 0) {
            const ssize_t n = ::pread(fd_, bytes, left, at);
            if (n < 0 && errno == EINTR) continue;
            // A read that returns 0 bytes before the run's end is reported as EIO.
            if (n <= 0)
                throw EInOutError(n < 0 ? errno : EIO, (directory_ / "(postings)").string());
            bytes += n;
            left -= static_cast<std::size_t>(n);
            at += n;
        }
        c.next += c.buffer.size();
        c.at = 0;
        return &c.buffer[0];
    };
    for (std::uint32_t k = 0; k < keywordCount; ++k) {
        entries.clear();
        for (TCursor& c : cursors) {
            // Each run is sorted by keyword, so a cursor stops at its first posting above k and
            // waits there. Because the runs are taken in run order, earlier documents come first
            // in the list.
            for (const TPosting* p = current(c); p != nullptr && p->keyword <= k; p = current(c)) {
                if (p->keyword == k) appendEntry(entries, p->entry);
                ++c.at;
            }
        }
        list(k, entries);
    }
    // Leaves no runs and no file, so a later spill would open a new file.
    runs_.clear();
    ::close(fd_);
    fd_ = -1;
    written_ = 0;
}
