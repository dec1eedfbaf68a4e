/*
 * Turns words into keyword numbers from a keyword list split into per-letter blocks. A letter
 * table, read from the companion file or shared from a cache, gives each letter a line whose
 * offset starts its block and a later line whose offset ends it. loadBlock slices that range into
 * data_, which views buffer_, the file's held bytes or a static placeholder. FindKeyword searches
 * one block for a key built from the word, through a shared record table when one fits, else
 * through the block search; FindKeywordContaining walks the blocks letter by letter. lastWord_,
 * lastCaseSensitive_ and lastLetter_ decide whether a call continues in the block already loaded.
 */
#include "indexfiles/TSimpleIndexerKeyWords.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include "indexfiles/FileRead.h"
#include "indexfiles/IndexFileNames.h"
#include "indexfiles/KeywordListFile.h"
#include "indexfiles/LittleEndian.h"
#include "text/AsciiCase.h"
#include "text/SearchStart.h"

namespace {

// Only the control characters and blanks around a word are ignored when deciding
// whether it is empty.
bool isBlankWord(std::string_view word) {
    return std::all_of(word.begin(), word.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
}

// Two's-complement negation, so that INT_MIN stays INT_MIN instead of overflowing.
int negated(int v) {
    return static_cast<int>(0u - static_cast<unsigned>(v));
}

// The letter-table lines a lookup of `letter` reads its block between in the
// case mode: the letter's first line (-1 for none) and the line that ends the
// block (ignoring case, the upper-case block after it is read too).
struct TBlockLines {
    int first;
    std::size_t end;
};

TBlockLines blockLines(const TLetterTable& table, unsigned char letter, bool caseSensitive) {
    if (!caseSensitive)
        letter = static_cast<unsigned char>(AsciiToLower(static_cast<char>(letter)));
    const int first = table.firstLine[letter];
    // When first is -1, end holds no useful line; every caller tests first before using end.
    return {first, static_cast<std::size_t>(first) + (caseSensitive ? 1 : 2)};
}

std::string shownText(std::string_view s) {
    constexpr std::size_t kShown = 40;
    return s.size() <= kShown ? std::string(s) : std::string(s.substr(0, kShown)) + "...";
}

}  // namespace

namespace {

const std::shared_ptr<const TLetterTable>& emptyLetterTable() {
    // A single shared empty table lets table_ point at a table before any letter table is loaded.
    static const auto empty = std::make_shared<const TLetterTable>();
    return empty;
}

}  // namespace

TSimpleIndexerKeyWords::TSimpleIndexerKeyWords() : table_(emptyLetterTable()) {}

void TSimpleIndexerKeyWords::Open(const std::string& fileName, int numberWidth) {
    Open(TIndexFileRef(fileName), numberWidth);
}

void TSimpleIndexerKeyWords::Open(TIndexFileRef file, int numberWidth) {
    file_ = std::move(file);
    open_ = {};
    data_ = {};
    forgetRecordTables();
    lastWord_.clear();
    lastCaseSensitive_ = true;
    lastLetter_ = 0;
    numberWidth_ = std::clamp(numberWidth, kMinKeywordNumberWidth, kMaxKeywordNumberWidth);
}

void TSimpleIndexerKeyWords::LoadLetterTable() {
    // data_ may view the held bytes of the previous open_.file, so it is emptied before open_ is
    // replaced.
    data_ = {};
    forgetRecordTables();
    lastWord_.clear();
    table_ = emptyLetterTable();
    open_ = file_.Open();
    if (open_.Exists()) {
        // Unlike a block table, a letter table that cannot be read abandons the
        // index rather than searching it with no table.
        const TIndexFileOpen table = file_.BlockTable().Open();
        if (!table.file) throw EInOutError(table.error, TableFileName());
        table_ = std::make_shared<const TLetterTable>(
            TLetterTable::Parse(table.file->ReadAll(kMaxLetterTableBytes)));
    }
    // lastWord_ was cleared above, so the next FindKeyword loads its letter's block instead of
    // searching this placeholder.
    data_ = kKeywordPlaceholderBlock;
}

void TSimpleIndexerKeyWords::LoadLetterTable(std::shared_ptr<const TLetterTable> table,
                                             std::shared_ptr<TKeywordRecordTables> records) {
    lastWord_.clear();
    open_ = file_.Open();
    table_ = std::move(table);
    data_ = kKeywordPlaceholderBlock;
    // forgetRecordTables resets recordTables_, so it has to run before the new tables are stored.
    forgetRecordTables();
    recordTables_ = std::move(records);
}

void TSimpleIndexerKeyWords::forgetRecordTables() {
    recordTables_.reset();
    // Both pointers point into tables owned by recordTables_, so they are cleared with it. A null
    // matchesTable_ also makes the next findRecord recompute its matches.
    recordTable_ = nullptr;
    matchesTable_ = nullptr;
}

bool TSimpleIndexerKeyWords::LoadsEveryBlock(const TLetterTable& table) {
    for (int letter = 0; letter <= 255; ++letter) {
        for (const bool caseSensitive : {true, false}) {
            // The checks of loadBlock and blockOffset, and the slice's: a negative
            // start fails the read.
            const TBlockLines lines =
                blockLines(table, static_cast<unsigned char>(letter), caseSensitive);
            // A letter with no line loads the placeholder block, which cannot fail.
            if (lines.first < 0) continue;
            const std::optional<std::int32_t>& start =
                table.offsets[static_cast<std::size_t>(lines.first)];
            if (lines.end >= table.lines.size() || !start || *start < 0 ||
                !table.offsets[lines.end])
                return false;
        }
    }
    return true;
}

void TSimpleIndexerKeyWords::HoldWholeFile(std::int64_t maxBytes) {
    if (!open_.file || open_.file->Descriptor() < 0) return;
    try {
        auto bytes = std::make_shared<const std::string>(open_.file->ReadAll(maxBytes));
        // The file is replaced by one over the bytes just read, under the same name, so later
        // Slice calls in loadBlock are served from memory.
        open_.file = std::make_shared<const TIndexFile>(std::move(bytes), open_.file->Name());
    } catch (const EInOutError&) {
        // Too large, or a read failed: the block reads report it as before.
    }
}

std::int32_t TSimpleIndexerKeyWords::blockOffset(std::size_t line) const {
    if (const std::optional<std::int32_t>& offset = table_->offsets[line]) return *offset;
    const std::string& text = table_->lines[line];
    const std::string_view number =
        std::string_view(text).substr(std::min(kLetterTableOffsetColumn, text.size()));
    throw ELetterTableNumberError(TableFileName() + " line " + std::to_string(line + 1) + ": \"" +
                                  shownText(number) + "\" is not a decimal number");
}

void TSimpleIndexerKeyWords::loadBlock(unsigned char letter, bool caseSensitive) {
    // These are set before anything can return or throw, so a placeholder or failed load never
    // gets a record table. Only a completed slice clears recordLooked_, letting FindKeyword fetch
    // the table once per block.
    recordTable_ = nullptr;
    recordLooked_ = true;
    const TBlockLines lines = blockLines(*table_, letter, caseSensitive);
    const int line = lines.first;
    if (line < 0) {
        data_ = kKeywordPlaceholderBlock;
        return;
    }
    const std::int64_t start = blockOffset(static_cast<std::size_t>(line));
    const std::size_t endLine = lines.end;
    if (endLine >= table_->lines.size()) {
        throw ELetterTableRangeError(TableFileName() + ": no line " + std::to_string(endLine + 1) +
                                     " to end the block of line " + std::to_string(line + 1));
    }
    const std::int64_t end = std::int64_t{blockOffset(endLine)} + kKeywordBlockReadExtra;
    // The slice reader cuts at the end of the file, so a count clamped to 32 bits
    // loses nothing a file can hold.
    const std::int64_t count = std::clamp<std::int64_t>(end - start, 0, INT32_MAX);
    // The file is needed only here, so letters without a line work even when the list could not be
    // opened.
    if (!open_.file) throw EInOutError(open_.error, FileName());
    data_ = open_.file->Slice(static_cast<std::int32_t>(start), static_cast<std::int32_t>(count),
                              buffer_);
    // A record table fits only the case mode it was built for, so the mode of this block is kept
    // for FindKeyword to compare.
    recordFold_ = !caseSensitive;
    recordLooked_ = false;
}

int TSimpleIndexerKeyWords::findRecord(std::string_view word, bool prefix, int start) {
    // A start of 0 ends a sequence: nothing further is found.
    if (start == 0) return 0;
    // key_ ends with 03 only for whole words, so comparing keys also compares the prefix flag.
    // Continuations with the same key and table reuse matches_.
    if (matchesTable_ != recordTable_ || matchesKey_ != key_) {
        matches_ = recordTable_->Matches(data_, word, prefix);
        matchesTable_ = recordTable_;
        matchesKey_ = key_;
    }
    const std::size_t from = DecodeSearchStart(start).index;
    // lower_bound needs matches_ in ascending order. With matches {5, 40, 90} and from 40, it
    // returns 90.
    const auto next = std::lower_bound(
        matches_.begin(), matches_.end(), from + 1,
        [](int at, std::size_t want) { return static_cast<std::size_t>(at) < want; });
    return next == matches_.end() ? 0 : *next;
}

std::int32_t TSimpleIndexerKeyWords::numberAfterTextEnd(std::size_t from) const {
    if (from >= data_.size()) return -1;
    const std::size_t end = data_.find(kKeywordTextEnd, from);
    if (end == std::string::npos) return -1;
    const std::size_t width = static_cast<std::size_t>(numberWidth_);
    // For example, with width 3, 03 at index 10 and a 14-byte block: 14 - 10 - 1 = 3, so bytes 11
    // to 13 are read.
    if (data_.size() - end - 1 < width) return -1;
    return BytesToInt(data_.data() + end + 1, numberWidth_);
}

std::int32_t TSimpleIndexerKeyWords::FindKeyword(int& position, std::string_view word,
                                                 bool caseSensitive, bool prefix) {
    if (isBlankWord(word)) return -1;
    // The same word in the same mode continues in the loaded block; anything else loads the block
    // of the word's first byte.
    if (word != lastWord_ || caseSensitive != lastCaseSensitive_) {
        loadBlock(static_cast<unsigned char>(word[0]), caseSensitive);
    }
    lastWord_ = word;
    lastCaseSensitive_ = caseSensitive;
    // A case-insensitive lookup hands the search its position negated; a position already negative
    // is left as it is.
    if (!caseSensitive && position > 0) position = -position;

    // For example, "cat" as a whole word gives a 6-byte key: record start, text start, the three
    // letters and 03.
    key_.assign({kKeywordRecordStart, kKeywordTextStart});
    key_ += word;
    if (!prefix) key_ += kKeywordTextEnd;

    // Tables are made only for the blocks these lookups read, not for every block
    // a substring lookup passes.
    if (recordTables_ && !recordLooked_ && recordFold_ == !caseSensitive) {
        recordTable_ = recordTables_->For(data_, recordFold_);
        recordLooked_ = true;
    }
    // The record table is used only for keys up to kMaxFastPattern bytes and words it Handles;
    // other lookups scan the block. A position other than 1 or -1 is passed to Find as a
    // continuation.
    if (recordTable_ && recordFold_ == !caseSensitive && key_.size() <= kMaxFastPattern &&
        TKeywordRecordTable::Handles(word)) {
        position = findRecord(word, prefix, position);
    } else {
        position = blockSearch_.Find(data_, key_, position, position != 1 && position != -1);
    }
    if (position == 0) return -1;
    // A whole-word key ends in the 03 itself, so the search finds it at once.
    return numberAfterTextEnd(static_cast<std::size_t>(position - 1) + 2 + word.size());
}

std::int32_t TSimpleIndexerKeyWords::FindKeywordContaining(int& position, std::string_view word,
                                                           bool caseSensitive, int& letter) {
    if (word.empty()) return -1;
    if (letter != lastLetter_) loadBlock(static_cast<unsigned char>(letter), caseSensitive);
    lastLetter_ = letter;
    lastWord_ = word;
    lastCaseSensitive_ = caseSensitive;
    if (letter < 0 || letter > 255) return -1;

    for (int l = letter; l <= 255; ++l) {
        // negated keeps INT_MIN from overflowing when a case-insensitive start is flipped.
        const int start = caseSensitive ? position : negated(position);
        position = blockSearch_.Find(data_, word, start, position != 1);
        if (position != 0) {
            letter = l;
            lastLetter_ = l;
            // Unlike FindKeyword, the search for 03 starts right after the matched text, since the
            // match may lie anywhere inside the keyword.
            return numberAfterTextEnd(static_cast<std::size_t>(position - 1) + word.size());
        }
        loadBlock(static_cast<unsigned char>(l + 1), caseSensitive);
        lastLetter_ = l + 1;
        position = 1;
    }
    return -1;
}

void TSimpleIndexerKeyWords::VisitLetterBlock(
    unsigned char letter, bool caseSensitive,
    const std::function<bool(std::string_view, std::int32_t)>& visit) {
    // The next lookup loads its own block.
    lastWord_.clear();
    // No letter from 0 to 255 equals -1, so the next FindKeywordContaining reloads its block.
    lastLetter_ = -1;
    loadBlock(letter, caseSensitive);
    const std::string_view data = data_;
    const char recordKey[] = {kKeywordRecordStart, kKeywordTextStart};
    const std::size_t width = static_cast<std::size_t>(numberWidth_);
    // For example, with width 3: a key at 0, text "cat" at 2 to 4, 03 at 5 and number bytes 6 to
    // 8, so the next search starts at 9.
    for (std::size_t at = data.find(recordKey, 0, 2); at != std::string_view::npos;
         at = data.find(recordKey, at, 2)) {
        const std::size_t begin = at + 2;
        const std::size_t end = data.find(kKeywordTextEnd, begin);
        // A record cut off before its 03 or its full number ends the walk.
        if (end == std::string_view::npos || data.size() - end - 1 < width) return;
        const std::int32_t number = BytesToInt(data.data() + end + 1, numberWidth_);
        if (!visit(data.substr(begin, end - begin), number)) return;
        at = end + 1 + width;
    }
}
