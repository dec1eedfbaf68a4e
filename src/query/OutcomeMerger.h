#pragma once
// Joins the outcomes of the index directories of one search, in the order of the
// listing, into its result, as if the indexes had been searched one after the
// other: hits join until one more than the hit limit has been found, an index
// that could not be opened takes no number, and the search ends at the first
// outcome that fills the list or was stopped.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "query/HitIndexes.h"
#include "query/IndexOutcome.h"
#include "query/SearchControl.h"
#include "query/SearchOptions.h"

class TOutcomeMerger {
  public:
    TOutcomeMerger(std::int64_t hitLimit, std::size_t hitMemory, const TSearchControl& control);

    // A listed directory that the search leaves out (onlyIndexes): it keeps its number.
    void Skip() { ++number_; }
    // Joins the outcome of the next listed directory; nothing once Done.
    void Merge(TIndexOutcome outcome);
    bool Done() const { return done_; }
    // How many more hits an index searched now may add: hits beyond it would be
    // cut. Negative once the list is full.
    std::int64_t Room() const { return hitLimit_ - found_; }

    // The result, with the list cut to the hit limit.
    TSearchResult Finish();

  private:
    std::int64_t hitLimit_;
    TSearchControl control_;
    TSearchResult result_;
    std::shared_ptr<THitIndexes> indexes_ = std::make_shared<THitIndexes>();
    std::int32_t number_ = 0;
    std::int64_t found_ = 0;  // hits found, equal ones counted each time
    bool done_ = false;
};
