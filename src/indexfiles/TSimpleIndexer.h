#pragma once
// Reader of DOC_FAN.IDX (layout in DocumentListFile.h): the document text of a
// number. It holds the block table and one block, the one that held the number
// asked for last, and reads another only when a number lies in another block.

#include <cstdint>
#include <string>
#include <vector>

#include "indexfiles/BlockTable.h"
#include "indexfiles/IndexSnapshot.h"

class TSimpleIndexer {
  public:
    TSimpleIndexer() = default;

    // Forgets the loaded block and stores the name and the width, clamped to 2..4.
    // Reads no file.
    void Open(const std::string& fileName, int numberWidth);
    // The same for a file given by reference; the file is opened at the first
    // block read and kept until the next Open.
    void Open(TIndexFileRef file, int numberWidth);

    // Reads the block table from the companion .IDY (a missing or short file gives
    // an empty table) and forgets the loaded block. Never throws for a bad file.
    void LoadBlockTable();

    // The text of the record numbered `documentNumber`, or empty when there is none.
    // Loading a block may throw EInOutError (unreadable file, negative offset).
    // A number that no block holds searches the block loaded before, if any.
    std::string GetDocument(std::int32_t documentNumber);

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
    int numberWidth_ = 3;
    TBlockTable blockTable_;  // scanned from entry 0
    std::string data_;
    int currentBlock_ = -1;
    std::uint64_t loadedBytes_ = 0;
};
