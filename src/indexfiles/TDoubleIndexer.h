#pragma once
// Reader of IDX_FAN.IDX (layout in FanIndexFile.h): the candidate list of a keyword
// number. It holds the block table and one block, the one that held the number
// asked for last, and reads another only when a number lies in another block.

#include <cstdint>
#include <string>
#include <vector>

#include "indexfiles/BlockTable.h"
#include "indexfiles/FanIndexFile.h"
#include "indexfiles/IndexSnapshot.h"

class TDoubleIndexer {
  public:
    TDoubleIndexer() = default;

    // Forgets the loaded block and stores the name and the width as given (the
    // engine gives 4; other widths give keys of IntToBytes' width but are measured
    // with the width given, which is safe but finds little). Reads no file.
    void Open(const std::string& fileName, int numberWidth);
    // The same for a file given by reference; the file is opened at the first
    // block read and kept until the next Open.
    void Open(TIndexFileRef file, int numberWidth);

    // Reads the block table from the companion .IDY (a missing or short file gives
    // an empty table) and forgets the loaded block. Never throws.
    void LoadBlockTable();

    // The list of `keywordNumber` as plain 4-byte entries, or empty when there is
    // none. A number that no block holds searches the block loaded before, if any.
    // Throws EInOutError (unreadable file, negative offset), the expansion errors of
    // compress/CompressErrors.h, and EFanListTooLarge for a compressed list that
    // claims more than a list can hold.
    std::string GetOccurrences(std::int32_t keywordNumber);

    std::string FileName() const { return file_.ShownName(); }
    int NumberWidth() const { return numberWidth_; }
    const std::vector<TBlockTableEntry>& BlockTable() const { return blockTable_.Entries(); }
    int CurrentBlock() const { return currentBlock_; }
    // Bytes of all blocks loaded since construction.
    std::uint64_t LoadedBytes() const { return loadedBytes_; }

  private:
    void loadBlock(std::int32_t n);
    const TIndexFile& dataFile();

    TIndexFileRef file_;
    TIndexFileOpen open_;  // resolved at the first block read
    bool opened_ = false;
    int numberWidth_ = kFanNumberWidth;
    TBlockTable blockTable_;  // scanned from entry n / 100 - 1 for n
    std::string data_;
    int currentBlock_ = -1;
    std::uint64_t loadedBytes_ = 0;
};
