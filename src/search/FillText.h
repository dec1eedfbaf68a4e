#pragma once
// A page as it is filled from a template: its bytes, each marked as the
// template's own or as inserted (a value from a query, a path, an extract or a
// setting). Words are found only in runs of the template's own bytes, so inserted
// text is never searched for template words again, whatever it holds. Deleting
// template text may join two runs into one, and a word may then span the joint,
// as it would in plain text.

#include <cstddef>
#include <string>
#include <string_view>

class TFillText {
  public:
    TFillText() = default;
    // The whole text counts as the template's own: a page given as plain text
    // (the start page, a test builder's page).
    TFillText(std::string templateText);  // NOLINT(google-explicit-constructor)

    // `text` as inserted bytes only.
    static TFillText Inserted(std::string_view text);

    const std::string& Text() const { return text_; }
    std::size_t Size() const { return text_.size(); }
    bool Empty() const { return text_.empty(); }
    // Whether the byte at `at` is the template's own.
    bool IsOwn(std::size_t at) const { return own_[at] != 0; }

    // The first occurrence of `word` (not empty) at or after `from` whose bytes
    // are all the template's own; npos when none.
    std::size_t Find(std::string_view word, std::size_t from = 0) const;
    bool Contains(std::string_view word) const { return Find(word) != std::string::npos; }

    // Replaces every such occurrence from left to right with inserted bytes.
    // Returns the count.
    std::size_t ReplaceEvery(std::string_view word, std::string_view inserted);
    // The same with a marked text, whose own bytes stay the template's own.
    std::size_t ReplaceEveryMarked(std::string_view word, const TFillText& with);

    void Insert(std::size_t at, std::string_view inserted);
    void Erase(std::size_t at, std::size_t count);
    // Bytes [at, at + count) with their marks.
    TFillText Slice(std::size_t at, std::size_t count) const;
    void Append(const TFillText& more);

  private:
    template <typename AppendWith>
    std::size_t replaceWith(std::string_view word, std::size_t insertedSize, AppendWith appendWith);
    void appendRange(const TFillText& from, std::size_t at, std::size_t count);

    std::string text_;
    // One byte per byte of text_: 1 for the template's own, 0 for inserted.
    std::string own_;
};
