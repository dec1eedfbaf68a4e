#pragma once
// The hit list of one search: TSearchHit lines kept sorted by ASCII
// case-insensitive byte order, never two lines equal ignoring case.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class THitList {
  public:
    // Inserts `line` at its sorted place; false (and nothing changes) when a line
    // equal to it ignoring case is already there.
    bool Add(std::string line);
    void DeleteLast() { lines_.pop_back(); }
    void Clear() { lines_.clear(); }

    std::size_t Count() const { return lines_.size(); }
    bool Empty() const { return lines_.empty(); }
    const std::string& operator[](std::size_t i) const { return lines_[i]; }
    const std::vector<std::string>& Lines() const { return lines_; }

  private:
    std::vector<std::string> lines_;
};

// Negative, 0 or positive as `a` sorts before, equal to or after `b`, comparing
// bytes with the ASCII letters folded to lower case.
int CompareHitLines(std::string_view a, std::string_view b);
