#pragma once
// The hit list of one search: TSearchHit lines kept sorted by ASCII
// case-insensitive byte order, never two lines equal ignoring case.
//
// Lines live in a balanced tree, so adding stays O(log n) however large the hit
// limit; positional access builds an index of the sorted lines on first use
// after a change.

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Negative, 0 or positive as `a` sorts before, equal to or after `b`, comparing
// bytes with the ASCII letters folded to lower case.
int CompareHitLines(std::string_view a, std::string_view b);

class THitList {
  public:
    // Inserts `line` at its sorted place; false (and nothing changes) when a line
    // equal to it ignoring case is already there.
    bool Add(std::string line);
    // Removes the line that sorts last; nothing when the list is empty.
    void DeleteLast();
    void Clear();

    std::size_t Count() const { return lines_.size(); }
    bool Empty() const { return lines_.empty(); }
    // Line i (from 0) in sorted order; i < Count().
    const std::string& operator[](std::size_t i) const;
    // A copy of every line, in sorted order.
    std::vector<std::string> Lines() const;

  private:
    struct TLess {
        bool operator()(const std::string& a, const std::string& b) const {
            return CompareHitLines(a, b) < 0;
        }
    };
    std::set<std::string, TLess> lines_;
    mutable std::vector<const std::string*> index_;
    mutable bool indexValid_ = true;
};
