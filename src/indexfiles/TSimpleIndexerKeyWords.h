#pragma once
// Reader of the keyword list (layout in KeywordListFile.h): turns a word into the
// numbers of the keywords that equal it, begin with it or contain it, holding one
// letter block in memory at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "indexfiles/IndexSnapshot.h"
#include "indexfiles/KeywordBlockSearch.h"
#include "indexfiles/KeywordRecordTable.h"
#include "indexfiles/LetterTable.h"

// A letter-table line that cannot delimit a block. The search driver abandons the
// index on it.
class ELetterTableError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The text from a line's third character is not a decimal number that fits 32 bits.
class ELetterTableNumberError : public ELetterTableError {
  public:
    using ELetterTableError::ELetterTableError;
};

// The line that would end a block is not there.
class ELetterTableRangeError : public ELetterTableError {
  public:
    using ELetterTableError::ELetterTableError;
};

class TSimpleIndexerKeyWords {
  public:
    TSimpleIndexerKeyWords();

    // Forgets the loaded block and the last word and remembers the file names;
    // `numberWidth` is clamped to 2..4. Touches no file.
    void Open(const std::string& fileName, int numberWidth);
    // The same for a file given by reference; the files are opened by
    // LoadLetterTable and kept until the next Open.
    void Open(TIndexFileRef file, int numberWidth);

    // Reads KW_FAN.IDY when KW_FAN.IDX exists (an empty table otherwise) and loads
    // the placeholder block. Throws EInOutError when the table cannot be read, and
    // for one over kMaxLetterTableBytes (EFBIG).
    void LoadLetterTable();
    // The same with the table `table` read earlier (an index cache's) from the
    // KW_FAN.IDY beside a KW_FAN.IDX that exists; `records`, when given, holds
    // the record tables of that KW_FAN.IDX's bytes, which lookups then bisect.
    void LoadLetterTable(std::shared_ptr<const TLetterTable> table,
                         std::shared_ptr<TKeywordRecordTables> records = nullptr);

    // The number of the next keyword at or after `position` (1-based within the
    // loaded block) that equals `word`, or begins with it when `prefix`; -1 when
    // there is none. `position` becomes the position of the keyword's record.
    // A continuation passes the returned position plus 1 with the same word.
    // Throws ELetterTableError or EInOutError when a block cannot be loaded.
    std::int32_t FindKeyword(int& position, std::string_view word, bool caseSensitive, bool prefix);

    // The number of the next keyword that contains `word`, searching the block of
    // `letter` from `position` on, then the blocks of the following letters up to
    // 255 from their start. On a hit `letter` becomes the letter whose block held
    // it and `position` the match position; on -1 `letter` is unchanged. A sequence
    // starts with position 1 and letter 48 and passes back position plus 1 and the
    // letter returned. A letter outside 0..255 finds nothing.
    std::int32_t FindKeywordContaining(int& position, std::string_view word, bool caseSensitive,
                                       int& letter);

    // Calls visit(keyword, number) for each whole keyword record of the block that
    // a lookup of a word starting with `letter` reads in the case mode, in file
    // order, until visit returns false. For matching that the key searches cannot
    // do (letters whose cases differ in more than one ASCII bit). Throws as the
    // lookups do when the block cannot be loaded.
    void VisitLetterBlock(unsigned char letter, bool caseSensitive,
                          const std::function<bool(std::string_view, std::int32_t)>& visit);

    // After LoadLetterTable: reads the whole keyword list into memory now when
    // it is read from its file and holds at most `maxBytes`, so that a lookup
    // through every letter block (substring matching) takes one read instead of
    // one per block. The blocks are the same bytes; a list that cannot be read
    // whole is left to be read block by block, as before.
    void HoldWholeFile(std::int64_t maxBytes);

    // The loaded block.
    std::string_view Data() const { return data_; }
    const std::vector<std::string>& LetterTable() const { return table_->lines; }
    // The files' names for messages.
    std::string FileName() const { return file_.ShownName(); }
    std::string TableFileName() const { return file_.BlockTable().ShownName(); }
    int NumberWidth() const { return numberWidth_; }
    const std::string& LastWord() const { return lastWord_; }
    bool LastCaseSensitive() const { return lastCaseSensitive_; }
    int LastLetter() const { return lastLetter_; }

    // Whether every block of `table` loads without an error in both case modes, as
    // a substring lookup loads them all (a number that is missing or negative, or
    // a block without the line that ends it, fails its load).
    static bool LoadsEveryBlock(const TLetterTable& table);

    // A real table has a few hundred short lines; anything larger is refused.
    static constexpr std::int64_t kMaxLetterTableBytes = 1 << 20;

  private:
    void loadBlock(unsigned char letter, bool caseSensitive);
    std::int32_t blockOffset(std::size_t line) const;
    void forgetRecordTables();
    // The number after the first 03 at or after the 0-based `from`, or -1.
    std::int32_t numberAfterTextEnd(std::size_t from) const;
    // The block search's result for the key of `word` from `start`, by the
    // loaded block's record table.
    int findRecord(std::string_view word, bool prefix, int start);

    TIndexFileRef file_;
    TIndexFileOpen open_;    // KW_FAN.IDX as LoadLetterTable found it
    std::string_view data_;  // into buffer_, the file's held bytes or static text
    std::string buffer_;
    std::shared_ptr<const TLetterTable> table_;
    int numberWidth_ = 3;
    std::string lastWord_;
    bool lastCaseSensitive_ = true;
    int lastLetter_ = 0;
    TKeywordBlockSearch blockSearch_;
    std::string key_;  // the last FindKeyword key, kept for its buffer
    std::shared_ptr<TKeywordRecordTables> recordTables_;
    // The loaded block's table once a lookup asked for it, and the case mode
    // the block was loaded in.
    const TKeywordRecordTable* recordTable_ = nullptr;  // owned by recordTables_
    bool recordLooked_ = true;
    bool recordFold_ = false;
    // The matches of the last key looked up by table, for its continuations.
    std::vector<int> matches_;
    std::string matchesKey_;
    const TKeywordRecordTable* matchesTable_ = nullptr;
};
