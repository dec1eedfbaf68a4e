#pragma once
// Writes KW_FAN.IDX and its letter table KW_FAN.IDY (layout in KeywordListFile.h).
//
// The keywords are collected and sorted at Write: blocks by first byte, each
// lower-case letter's block directly followed by its upper-case letter's block
// (an empty lower-case block is written when only the upper-case letter has
// keywords) so that lookups ignoring case find both, keywords in byte order
// within a block. Two closing lines carry the end offset, so every line a
// lookup takes as its end exists (the next line, or the one after it when
// ignoring case).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "indexfiles/KeywordListFile.h"

class TKeywordListWriter {
  public:
    // `numberWidth` is W, 2 to 4 (std::invalid_argument otherwise).
    explicit TKeywordListWriter(int numberWidth = kKeywordNumberWidth);

    // Adds one keyword, cleaned by CleanKeyword. Adding the same keyword with the
    // same number again changes nothing. Throws std::invalid_argument for an empty
    // keyword and for a number that does not fit W bytes (with W 4, one above
    // 2^31 - 1, which a reader would take for a negative number).
    void Add(std::string keyword, std::uint32_t number);

    // Writes both files (KW_FAN.IDY is BlockTableName of `idxPath`), replacing
    // them; may be called again after more Adds. Throws std::invalid_argument when
    // one keyword was added with two numbers, std::runtime_error when KW_FAN.IDX
    // would pass 2^31 - 1 bytes (before anything is written), and EInOutError
    // (errno text and file name) when a file cannot be written.
    void Write(const std::string& idxPath);

    // The keyword as it is stored: the record bytes 01 to 04 and the line ends
    // CR and LF, which the letter table could not carry as a letter, become '?'.
    // Callers that number keywords themselves clean them first, so that two
    // keywords that clean to the same bytes share one number.
    static std::string CleanKeyword(std::string_view keyword);

    std::size_t Count() const { return entries_.size(); }

  private:
    struct Entry {
        std::uint64_t offset;  // into text_
        std::uint32_t length;
        std::uint32_t number;
    };
    std::string_view textOf(const Entry& e) const { return {text_.data() + e.offset, e.length}; }

    int width_;
    std::string text_;  // the keywords' bytes, one after another
    std::vector<Entry> entries_;
};
