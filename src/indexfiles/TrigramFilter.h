#pragma once
// Which byte triples a keyword list holds, ASCII letters folded to lower case: a
// substring lookup of a word with a triple the list lacks cannot find it in any
// block, so an index cache skips the whole pass over the list's blocks.
//
// The filter is a set of hashed triples, so it may say "maybe" for a word that
// is absent, never "no" for one that is there. It answers "no" only for words
// whose matches it can tell: ASCII bytes only (non-ASCII letters match other
// bytes when case is ignored), at least 3 bytes; triples holding "?" (which
// matches any byte) or a byte 01 to 04 are not looked at.

#include <atomic>
#include <bitset>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

class TTrigramFilter {
  public:
    explicit TTrigramFilter(std::string_view bytes);

    // False only when no substring of the bytes equals `word` with ASCII letter
    // case ignored (and so also when case counts).
    bool MayHold(std::string_view word) const;

  private:
    static constexpr std::size_t kBits = std::size_t{1} << 16;
    static std::size_t slot(unsigned char a, unsigned char b, unsigned char c);

    std::bitset<kBits> bits_;
};

// The filter of one cached keyword list, made when the list is looked through
// for substrings a second time (a single search, as a command's, never pays for
// it). Safe from any thread.
class TLazyTrigramFilter {
  public:
    // Null until made, and when `usable` is false (the list's blocks could fail
    // to load, which a skipped pass would not report).
    const TTrigramFilter* Use(std::string_view bytes, bool usable);

  private:
    std::atomic<int> uses_{0};
    std::once_flag made_;
    std::unique_ptr<const TTrigramFilter> filter_;
    std::atomic<const TTrigramFilter*> ready_{nullptr};
};
