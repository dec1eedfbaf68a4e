/*
 * Collects keywords with their numbers, then at Write sorts them into blocks, drops repeats,
 * checks the total size and emits the keyword list and its letter table together. Add keeps each
 * cleaned keyword in one shared string, referred to by an Entry of offset, length and number.
 * Write sorts the entries by block rank, then bytes, then number, so that equal keywords sit
 * together for the duplicate check. A sizing pass runs before either file is opened, so a list
 * that is too large writes nothing. The running offset grows by exactly the bytes appended to the
 * list, which keeps the letter lines in step with it.
 */
#include "indexfiles/KeywordListWriter.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "indexfiles/IndexFileNames.h"
#include "indexfiles/LittleEndian.h"
#include "indexfiles/OutputFile.h"
#include "text/AsciiCase.h"

namespace {

constexpr char kCleanedByte = '?';

// Each of the bytes 01 to 04, CR and LF becomes '?'. The length never changes, so an Entry's
// length stays valid after cleaning.
void cleanInPlace(std::string& keyword) {
    for (char& c : keyword) {
        if (IsKeywordControlByte(c) || c == '\r' || c == '\n') c = kCleanedByte;
    }
}

// Block order: every byte in ascending order, except that an upper-case letter
// comes right after its lower-case letter.
int blockRank(char first) {
    // For example, 'a' (0x61) ranks 194, 'A' is lowered to 'a' and ranks 195, and 'b' ranks 196.
    // Any byte that is not an upper-case letter gets an even rank.
    const auto b = static_cast<unsigned char>(AsciiToLower(first));
    return 2 * b + (AsciiIsUpper(first) ? 1 : 0);
}

std::string letterLine(char letter, std::uint64_t offset) {
    // For letter 'a' at offset 120, the line is "a=120" followed by CR LF.
    std::string line(1, letter);
    line += kLetterTableSeparator;
    line += std::to_string(offset);
    line += kLetterTableLineEnd;
    return line;
}

std::uint32_t maxNumber(int width) {
    // Width 2 gives 65535 and 3 gives 16777215. Width 4 stops at INT32_MAX because a reader takes
    // four bytes as a signed number.
    return width >= kMaxKeywordNumberWidth ? std::uint32_t{INT32_MAX}
                                           : (std::uint32_t{1} << (8 * width)) - 1;
}

}  // namespace

TKeywordListWriter::TKeywordListWriter(int numberWidth) : width_(numberWidth) {
    if (numberWidth < kMinKeywordNumberWidth || numberWidth > kMaxKeywordNumberWidth) {
        throw std::invalid_argument("keyword number width " + std::to_string(numberWidth) +
                                    " is not between 2 and 4");
    }
}

std::string TKeywordListWriter::CleanKeyword(std::string_view keyword) {
    std::string out(keyword);
    cleanInPlace(out);
    return out;
}

void TKeywordListWriter::Add(std::string keyword, std::uint32_t number) {
    if (keyword.empty()) throw std::invalid_argument("empty keyword");
    if (number > maxNumber(width_)) {
        throw std::invalid_argument("keyword number " + std::to_string(number) + " does not fit " +
                                    std::to_string(width_) + " bytes");
    }
    // This check comes before the cast to 32 bits in the Entry below.
    if (keyword.size() > UINT32_MAX) throw std::invalid_argument("keyword too long");
    // The entry's offset is the size of text_ before the append, which is where this keyword's
    // bytes begin.
    entries_.push_back({text_.size(), static_cast<std::uint32_t>(keyword.size()), number});
    cleanInPlace(keyword);
    text_ += keyword;
}

void TKeywordListWriter::Write(const std::string& idxPath) {
    std::sort(entries_.begin(), entries_.end(), [this](const Entry& a, const Entry& b) {
        const std::string_view ta = textOf(a), tb = textOf(b);
        // Keywords are never empty, so ta[0] and tb[0] exist. Comparing by rank first puts each
        // upper-case block right after its lower-case one.
        const int ra = blockRank(ta[0]), rb = blockRank(tb[0]);
        if (ra != rb) return ra < rb;
        // string_view compares char bytes as unsigned, so bytes from 0x80 up sort after ASCII.
        if (const int c = ta.compare(tb); c != 0) return c < 0;
        return a.number < b.number;
    });

    // Equal keywords now sit side by side: one number each, and repeats go.
    const auto sameText = [this](const Entry& a, const Entry& b) { return textOf(a) == textOf(b); };
    // This check must run before std::unique, which keeps the first of equal keywords and would
    // silently drop a second number.
    for (std::size_t i = 1; i < entries_.size(); ++i) {
        const Entry& a = entries_[i - 1];
        const Entry& b = entries_[i];
        if (sameText(a, b) && a.number != b.number) {
            throw std::invalid_argument("keyword \"" + std::string(textOf(b)) +
                                        "\" added with numbers " + std::to_string(a.number) +
                                        " and " + std::to_string(b.number));
        }
    }
    entries_.erase(std::unique(entries_.begin(), entries_.end(), sameText), entries_.end());

    // The record marks 01, 04 and 03 plus W number bytes: with W 3, "cat" takes 3 + 3 + 3 = 9
    // bytes.
    const std::uint64_t recordOverhead = 3 + static_cast<std::uint64_t>(width_);
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // A new block starts at each change of first byte, exactly as in the writing loop below,
        // and each block adds its lead-in.
        if (i == 0 || textOf(entries_[i])[0] != textOf(entries_[i - 1])[0]) {
            total += kKeywordBlockLeadIn;
        }
        total += recordOverhead + entries_[i].length;
    }
    // Offsets are read back as 32-bit numbers, and ten is added to the last one.
    if (total > static_cast<std::uint64_t>(INT32_MAX) - kKeywordBlockReadExtra) {
        throw std::runtime_error("keyword list of " + std::to_string(total) +
                                 " bytes is too large for 32-bit offsets");
    }

    TOutputFile idx(idxPath);
    TOutputFile idy(BlockTableName(idxPath));
    const std::string leadIn(kKeywordBlockLeadIn, '\0');
    std::uint64_t offset = 0;
    char lastLetter = 0;
    bool anyLine = false;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::string_view keyword = textOf(entries_[i]);
        const char letter = keyword[0];
        if (!anyLine || letter != lastLetter) {
            // A lookup ignoring case lowers the letter first: the upper-case block
            // is reached only through the line of its lower-case letter.
            if (AsciiIsUpper(letter) && (!anyLine || lastLetter != AsciiToLower(letter))) {
                idy.Append(letterLine(AsciiToLower(letter), offset));
            }
            idy.Append(letterLine(letter, offset));
            // The letter line points at the start of the lead-in, not at the block's first record.
            idx.Append(leadIn);
            offset += leadIn.size();
            lastLetter = letter;
            anyLine = true;
        }
        idx.Append(kKeywordRecordStart);
        idx.Append(kKeywordTextStart);
        idx.Append(keyword);
        idx.Append(kKeywordTextEnd);
        // The cast cannot change the value, because maxNumber keeps every number at or below
        // INT32_MAX.
        idx.Append(IntToBytes(static_cast<std::int32_t>(entries_[i].number), width_));
        offset += recordOverhead + keyword.size();
    }
    // With no entries, no line is appended to either file.
    if (anyLine) {
        // Repeating a letter that already has a line keeps these from being found as
        // the first line of any letter.
        idy.Append(letterLine(lastLetter, offset));
        idy.Append(letterLine(lastLetter, offset));
    }
    idx.Close();
    idy.Close();
}
