/*
 * Keeps sorted runs of hit lines in one temporary file that has no name, and reads them back as
 * one stream. AddRun appends a run through TRunWriter's buffer. Merge first folds the oldest runs
 * together while there are more than 64. Then mergeInto puts one TRunReader per run, plus one over
 * an in-memory run, behind a heap that always yields the least head line and drops repeats.
 */
#include "query/HitSpool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "query/SearchHit.h"

namespace {

constexpr std::size_t kLengthBytes = 4;
constexpr std::size_t kWriteBuffer = 256 * 1024;
constexpr std::size_t kReadBuffer = 32 * 1024;
// Runs merged at once; more are first merged in groups of this many, so the
// read buffers stay bounded however long the list.
constexpr std::size_t kWidestMerge = 64;

std::string temporaryDirectory() {
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

int openTemporaryFile() {
    const std::string dir = temporaryDirectory();
    // O_TMPFILE makes a file with no name in `dir`, which is gone once the descriptor closes;
    // unlinking the mkostemp file below does the same.
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // File systems without O_TMPFILE: a named file, removed at once.
    std::string name = dir + "/hits-XXXXXX";
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0) ::unlink(name.c_str());
    return named;
}

bool writeAll(int fd, const char* data, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) continue;
        // An error other than EINTR, or a write that makes no progress, fails the whole write.
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
    return true;
}

// Appends length-prefixed lines at the file's end through a buffer.
class TRunWriter {
  public:
    // start_ is where the run begins and end_ is where the next flush writes, so Size counts only
    // flushed bytes.
    TRunWriter(int fd, std::uint64_t start) : fd_(fd), start_(start), end_(start) {}

    bool Add(std::string_view line) {
        const auto length = static_cast<std::uint32_t>(line.size());
        // The length goes first, low byte first: a 3-byte line is written as 03 00 00 00 followed
        // by its bytes.
        for (std::size_t i = 0; i < kLengthBytes; ++i)
            buffer_.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
        buffer_.append(line);
        // A write happens only once the buffer reaches 256 KiB, so the caller must Flush at the
        // end.
        return buffer_.size() < kWriteBuffer || Flush();
    }
    bool Flush() {
        if (!writeAll(fd_, buffer_.data(), buffer_.size(), end_)) return false;
        end_ += buffer_.size();
        buffer_.clear();
        return true;
    }
    std::uint64_t Size() const { return end_ - start_; }

  private:
    int fd_;
    std::uint64_t start_;
    std::uint64_t end_;
    std::string buffer_;
};

}  // namespace

// Reads one run's lines back through a buffer of its own.
class THitSpool::TRunReader {
  public:
    // Reads a run from the file with pread at its own offset, so readers of several runs share one
    // descriptor without seeking. The other constructor reads an in-memory run from `lines`.
    TRunReader(int fd, TRun run) : fd_(fd), offset_(run.offset), left_(run.size) {}
    explicit TRunReader(const TLines& lines) : lines_(&lines) {}

    // The next line, valid until the next call; false at the run's end.
    bool Next(std::string_view& line) {
        if (lines_ != nullptr) {
            if (!(*lines_)(buffer_)) return false;
            line = buffer_;
            return true;
        }
        // The run ends only when nothing unread is buffered and nothing is left in the file run.
        if (buffer_.size() - pos_ == 0 && left_ == 0) return false;
        fill(kLengthBytes);
        std::uint32_t length = 0;
        for (std::size_t i = 0; i < kLengthBytes; ++i)
            length |= static_cast<std::uint32_t>(static_cast<unsigned char>(buffer_[pos_ + i]))
                      << (8 * i);
        pos_ += kLengthBytes;
        fill(length);
        // The view points into buffer_, which the next fill may compact or grow, so it is valid
        // only until the next call.
        line = std::string_view(buffer_).substr(pos_, length);
        pos_ += length;
        return true;
    }

  private:
    // At least `wanted` unread bytes in the buffer; throws when the run has fewer.
    void fill(std::size_t wanted) {
        if (buffer_.size() - pos_ >= wanted) return;
        buffer_.erase(0, pos_);
        pos_ = 0;
        // Fewer bytes left in the run than the wanted length means the file ends inside a line.
        if (wanted - buffer_.size() > left_) {
            throw std::runtime_error("the temporary hit file ends inside a line");
        }
        while (buffer_.size() < wanted && left_ > 0) {
            const std::size_t have = buffer_.size();
            const std::size_t chunk =
                static_cast<std::size_t>(std::min<std::uint64_t>(left_, kReadBuffer));
            // The buffer gets room for a whole chunk, or more when the line needs it. With 10
            // bytes buffered, 100000 wanted and 500000 left, it grows to 10 + max(32768, 99990) =
            // 100000 and 99990 bytes are asked for.
            buffer_.resize(have + std::max(chunk, wanted - have));
            const std::size_t request =
                static_cast<std::size_t>(std::min<std::uint64_t>(left_, buffer_.size() - have));
            const ssize_t got =
                ::pread(fd_, buffer_.data() + have, request, static_cast<off_t>(offset_));
            if (got < 0 && errno == EINTR) {
                buffer_.resize(have);
                continue;
            }
            // Zero bytes read before the run's recorded end means the file is shorter than what
            // was written.
            if (got <= 0) {
                throw std::runtime_error(std::string("cannot read the temporary hit file: ") +
                                         (got < 0 ? std::strerror(errno) : "it is shorter"));
            }
            buffer_.resize(have + static_cast<std::size_t>(got));
            offset_ += static_cast<std::uint64_t>(got);
            left_ -= static_cast<std::uint64_t>(got);
        }
    }

    int fd_ = -1;
    std::uint64_t offset_ = 0;
    std::uint64_t left_ = 0;
    std::string buffer_;
    std::size_t pos_ = 0;
    const TLines* lines_ = nullptr;  // a run in memory
};

std::unique_ptr<THitSpool> THitSpool::Create() {
    const int fd = openTemporaryFile();
    if (fd < 0) return nullptr;
    return std::unique_ptr<THitSpool>(new THitSpool(fd));
}

THitSpool::~THitSpool() {
    ::close(fd_);
}

bool THitSpool::AddRun(const TLines& lines) {
    // The run starts at end_. end_ and runs_ change only after the final flush succeeds, so a
    // failed run leaves both as before and the next run overwrites its bytes.
    TRunWriter writer(fd_, end_);
    std::string line;
    while (lines(line)) {
        if (!writer.Add(line)) return false;
    }
    if (!writer.Flush()) return false;
    runs_.push_back({end_, writer.Size()});
    end_ += writer.Size();
    return true;
}

std::size_t THitSpool::Merge(std::size_t limit, const std::function<void(std::string_view)>& each,
                             const TLines& lastRun) {
    // Without room for a merged run, all runs are merged at once, with more buffers.
    while (runs_.size() > kWidestMerge && mergeRuns(0, kWidestMerge)) {
    }
    return mergeInto(runs_, lastRun, limit, each);
}

bool THitSpool::mergeRuns(std::size_t first, std::size_t count) {
    const std::vector<TRun> group(runs_.begin() + static_cast<std::ptrdiff_t>(first),
                                  runs_.begin() + static_cast<std::ptrdiff_t>(first + count));
    TRunWriter writer(fd_, end_);
    bool written = true;
    mergeInto(group, nullptr, SIZE_MAX,
              [&](std::string_view line) { written = written && writer.Add(line); });
    if (!written || !writer.Flush()) return false;
    // The merged run takes the place of its group: it holds the earliest lines.
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(first + 1),
                runs_.begin() + static_cast<std::ptrdiff_t>(first + count));
    runs_[first] = {end_, writer.Size()};
    end_ += writer.Size();
    return true;
}

std::size_t THitSpool::mergeInto(const std::vector<TRun>& runs, const TLines& lastRun,
                                 std::size_t limit,
                                 const std::function<void(std::string_view)>& each) {
    std::vector<TRunReader> readers;
    readers.reserve(runs.size() + 1);
    for (const TRun& run : runs) readers.emplace_back(fd_, run);
    if (lastRun) readers.emplace_back(lastRun);
    std::vector<std::string_view> heads(readers.size());
    std::vector<std::size_t> heap;  // reader numbers; the top has the least head
    for (std::size_t i = 0; i < readers.size(); ++i) {
        if (readers[i].Next(heads[i])) heap.push_back(i);
    }
    // std::*_heap keeps the greatest on top: "greater" puts the least line, and
    // of equal lines the earliest run, there.
    const auto after = [&](std::size_t a, std::size_t b) {
        const int order = CompareHitLines(heads[a], heads[b]);
        return order != 0 ? order > 0 : a > b;
    };
    std::make_heap(heap.begin(), heap.end(), after);
    std::string last;
    bool any = false;
    std::size_t emitted = 0;
    while (!heap.empty() && emitted < limit) {
        std::pop_heap(heap.begin(), heap.end(), after);
        const std::size_t top = heap.back();
        // Merged lines arrive in ascending order, so equal lines are adjacent and only the first,
        // from the earliest run, is passed on. Runs (a, c) and (a, b) emit a, b, c and return 3.
        if (!any || CompareHitLines(heads[top], last) != 0) {
            each(heads[top]);
            // Copied, since the reader's next call may invalidate the view.
            last.assign(heads[top]);
            any = true;
            ++emitted;
        }
        // The popped reader moves on and goes back into the heap with its new head, or leaves the
        // heap once it is exhausted.
        if (readers[top].Next(heads[top])) {
            std::push_heap(heap.begin(), heap.end(), after);
        } else {
            heap.pop_back();
        }
    }
    return emitted;
}
