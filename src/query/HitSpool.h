#pragma once
// Sorted runs of hit lines kept in an unnamed temporary file and read back merged
// into one ordered stream: a hit list longer than memory should hold is written
// in bounded memory, as an external merge sort does.
//
// File layout: runs one after the other; a run is its lines, each a 32-bit
// little-endian length and that many bytes. A run's lines are in the order of
// CompareHitLines with no two equal. Runs are numbered in the order they were
// added; of equal lines from several runs the merge keeps the one from the
// earliest, as a list that holds the first of equal hits added does.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class THitSpool {
  public:
    // A spool in TMPDIR (or /tmp); null when no temporary file can be made there.
    static std::unique_ptr<THitSpool> Create();
    ~THitSpool();
    THitSpool(const THitSpool&) = delete;
    THitSpool& operator=(const THitSpool&) = delete;

    // A run's lines, one per call until it returns false.
    using TLines = std::function<bool(std::string&)>;

    // Appends the run `lines` yields. False, and the spool as before, when the
    // file cannot take it (disk full).
    bool AddRun(const TLines& lines);
    std::size_t Runs() const { return runs_.size(); }

    // Calls `each` with the lines of every run merged in order, an equal line of
    // a later run left out, at most `limit` of them; returns how many. `lastRun`,
    // when given, joins as the latest run without being written. Throws
    // std::runtime_error when the file cannot be read back.
    std::size_t Merge(std::size_t limit, const std::function<void(std::string_view)>& each,
                      const TLines& lastRun = nullptr);

  private:
    struct TRun {
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
    };
    class TRunReader;

    explicit THitSpool(int fd) : fd_(fd) {}
    // Merges runs [first, first + count) into one run appended to the file, which
    // takes their place; false, and the runs as before, when the file has no room.
    bool mergeRuns(std::size_t first, std::size_t count);
    std::size_t mergeInto(const std::vector<TRun>& runs, const TLines& lastRun, std::size_t limit,
                          const std::function<void(std::string_view)>& each);

    int fd_ = -1;
    std::uint64_t end_ = 0;
    std::vector<TRun> runs_;
};
