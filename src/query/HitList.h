#pragma once
// The hit list of one search: typed hits (query/SearchHit.h) kept in the order of
// their hit lines, never two that compare equal; and the index directories they
// come from, which live as long as the list.
//
// Hits live in a balanced tree, so adding stays O(log n) however large the hit
// limit; positional access builds an index of the sorted hits on first use after
// a change.

#include <cstddef>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "query/SearchHit.h"

class THitList {
  public:
    THitList() = default;
    THitList(THitList&&) = default;
    THitList& operator=(THitList&&) = default;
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
    std::set<TSearchHit, TLess> hits_;
    std::deque<THitSource> sources_;
    mutable std::vector<const TSearchHit*> index_;
    mutable bool indexValid_ = true;
};
