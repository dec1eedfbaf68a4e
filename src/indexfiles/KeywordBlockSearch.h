#pragma once
// The byte search of the keyword list reader over a loaded block, for both the
// record key (01 04 word [03]) and a substring lookup's word. It follows FindFast:
// FindText's matches ("?" matches any byte, a negative start folds ASCII letter
// case), and a pattern over kMaxFastPattern bytes finds nothing.
//
// With SSE2 it tests 16 candidate windows at once by the pattern's first and last
// bytes that are not "?" and compares only the windows both hold for; without
// SSE2 it is the skip-table search.
//
// A lookup scans rather than bisects the sorted records: the block is read anew
// for every word, so an index of its record starts would cost a pass of its own,
// slower than this scan, and when ignoring case the loaded bytes hold two blocks
// and folding breaks their byte order.

#include <string_view>

#include "text/FastFind.h"

class TKeywordBlockSearch {
  public:
    // The first match at or after |start| (1-based), or 0. `continued` tells a
    // later search of one lookup sequence (same pattern and case mode as the
    // search before it), which may reuse what that one prepared.
    int Find(std::string_view block, std::string_view pattern, int start, bool continued);

    // True when Find compares 16 bytes at a time.
    static constexpr bool Vectorised() {
#if defined(__SSE2__)
        return true;
#else
        return false;
#endif
    }

  private:
#if !defined(__SSE2__)
    TSkipTable skipTable_;
#endif
};
