#pragma once
// Skip-table search for patterns that are looked for again and again, as in the
// keyword lists: the table is built once per pattern and case mode by FindFast
// and reused by FindFastAgain for every continuation.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::size_t kMaxFastPattern = 256;

// Owned by the caller: each search keeps its own, so concurrent searches never
// share one. Besides the 256 shift entries it keeps the pattern it was built
// for, which lets FindFastAgain notice when it is handed a different pattern or
// case mode.
class TSkipTable {
  public:
    // `pattern` must hold 1 to kMaxFastPattern bytes; anything else leaves the
    // table empty.
    void Build(std::string_view pattern, bool foldCase);

    bool IsBuiltFor(std::string_view pattern, bool foldCase) const;

    // Window shift for a mismatching text byte: at most the pattern's length.
    int Shift(unsigned char textByte) const { return shift_[textByte]; }

    // The first match at or after the 0-based `from`, as a 1-based position, or 0.
    int Search(std::string_view text, std::size_t from) const;

  private:
    std::array<std::uint16_t, 256> shift_{};
    std::array<char, kMaxFastPattern> pattern_{};  // ASCII lower case when foldCase_
    std::size_t length_ = 0;                       // 0 until built
    bool foldCase_ = false;
};

// FindText's result by a skip-table search, building `table` from the pattern.
// Patterns over kMaxFastPattern bytes find nothing.
int FindFast(TSkipTable& table, std::string_view text, std::string_view pattern, int start);

// FindFast reusing the table the caller's last FindFast built for this pattern
// and case mode. A table built for something else is not trusted: the result
// is then FindText's.
int FindFastAgain(const TSkipTable& table, std::string_view text, std::string_view pattern,
                  int start);
