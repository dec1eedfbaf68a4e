#pragma once
// The hit list of one search: typed hits (query/SearchHit.h) kept in the order of
// their hit lines, never two that compare equal; and the index directories they
// come from, which live as long as the list.
//
// Hits live in a balanced tree, so adding stays O(log n) however large the hit
// limit; positional access builds an index of the sorted hits on first use after
// a change. A list told to spill writes its hits to a temporary file as a sorted
// run whenever they take more memory than allowed (query/HitSpool.h), and is
// then read through EachLine only.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "query/HitSpool.h"
#include "query/SearchHit.h"

class THitList {
  public:
    THitList();
    ~THitList();
    THitList(THitList&&) noexcept;
    THitList& operator=(THitList&&) noexcept;
    THitList(const THitList&) = delete;  // hits point into sources_
    THitList& operator=(const THitList&) = delete;

    // Keeps `source` for the hits that name it; the address stays valid until Clear.
    const THitSource* AddSource(THitSource source);

    // Inserts `hit` at its sorted place; false (and nothing changes) when a hit
    // equal to it is already there.
    bool Add(TSearchHit hit);
    // Removes the hit that sorts last; nothing when the list is empty.
    void DeleteLast();
    // Removes every hit and source.
    void Clear();
    // Keeps the first `count` hits.
    void CutTo(std::size_t count);

    // Hits beyond about `bytes` of memory are spilled; 0 (the default): never.
    // Without a temporary file the hits stay in memory.
    void SpillAbove(std::size_t bytes) { spillBytes_ = bytes; }
    // Some hits were spilled: only EachLine, CutTo and Clear may be used.
    bool Spilled() const { return spool_ != nullptr; }
    // Calls `each` with the hit line of every hit, in order; returns how many.
    // Throws std::runtime_error when spilled hits cannot be read back.
    std::size_t EachLine(const std::function<void(std::string_view)>& each);

    std::size_t Count() const { return hits_.size(); }
    bool Empty() const { return hits_.empty(); }
    // Hit i (from 0) in sorted order; i < Count().
    const TSearchHit& operator[](std::size_t i) const;
    // The hit line of every hit, in sorted order.
    std::vector<std::string> Lines() const;

  private:
    struct TLess {
        bool operator()(const TSearchHit& a, const TSearchHit& b) const {
            return CompareHits(a, b) < 0;
        }
    };
    // Writes the held hits as a run and holds none; false when they must stay.
    bool spill();
    // The hit lines of the held hits, in order, one per call.
    THitSpool::TLines heldLines() const;

    std::set<TSearchHit, TLess> hits_;
    std::deque<THitSource> sources_;
    mutable std::vector<const TSearchHit*> index_;
    mutable bool indexValid_ = true;
    std::size_t spillBytes_ = 0;
    std::size_t heldBytes_ = 0;  // about what hits_ takes
    std::unique_ptr<THitSpool> spool_;
    std::size_t spilledLimit_ = SIZE_MAX;  // CutTo of a spilled list
};
