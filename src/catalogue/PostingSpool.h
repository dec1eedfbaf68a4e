#pragma once
// The keyword postings of an index being written, with bounded memory.
//
// A posting is a keyword number and a candidate entry (document number in the low
// 24 bits, rank in the high byte). They arrive in document order and are needed
// grouped by keyword, each group in document order. Up to a budget they stay in
// memory; each time the budget is full they are sorted by keyword (stably, so
// document order holds within a keyword) and written as one run to an unnamed
// temporary file in the index directory. At the end the runs are read back in
// parallel, keyword by keyword: run i holds only documents before those of run
// i + 1, so a keyword's list is its pieces of the runs in run order.
//
// Memory: the budget, plus one read buffer per run and the list of one keyword
// while it is handed out. Disk: 8 bytes per posting beyond the budget.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

class TPostingSpool {
  public:
    static constexpr std::size_t kDefaultBudgetBytes = std::size_t{64} << 20;

    // Runs go to a temporary file in `directory`, made at the first spill.
    explicit TPostingSpool(std::filesystem::path directory,
                           std::size_t budgetBytes = kDefaultBudgetBytes);
    ~TPostingSpool();
    TPostingSpool(const TPostingSpool&) = delete;
    TPostingSpool& operator=(const TPostingSpool&) = delete;

    // Throws EInOutError when a run cannot be written.
    void Add(std::uint32_t keyword, std::uint32_t entry);

    // Calls list(keyword, entries) for every keyword number from 0 to
    // keywordCount - 1 in ascending order, `entries` being its postings as 4-byte
    // little-endian candidate entries in the order they were added (empty for a
    // keyword without postings). Postings of keywords at or above keywordCount are
    // not handed out. Once only: the spool is empty afterwards. Throws
    // EInOutError when a run cannot be read.
    void ForEachList(std::uint32_t keywordCount,
                     const std::function<void(std::uint32_t, std::string_view)>& list);

    std::uint64_t Count() const { return count_; }
    std::size_t Runs() const { return runs_.size(); }

  private:
    struct TPosting {
        std::uint32_t keyword;
        std::uint32_t entry;
    };
    struct TRun {
        std::uint64_t offset;  // in the file, in postings
        std::uint64_t count;
    };
    void spill();
    void openFile();

    std::filesystem::path directory_;
    std::size_t capacity_;  // postings held in memory
    std::vector<TPosting> buffer_;
    std::vector<TRun> runs_;
    std::uint64_t count_ = 0;
    std::uint64_t written_ = 0;  // postings in the file
    int fd_ = -1;
};
