#pragma once
// Reader of IDX_CON.IDX (layout in ContentFile.h): the extract of one record. It
// reads the block table when opened and a block when a lookup needs another one
// than it holds.

#include <cstdint>
#include <string>
#include <vector>

#include "indexfiles/BlockTable.h"
#include "indexfiles/ContentFile.h"
#include "indexfiles/IndexSnapshot.h"

class TContentIndexer {
  public:
    TContentIndexer() = default;

    // Stores the name and, when that file exists, reads the block table from the
    // companion .IDY (missing or short: empty table). Never throws.
    void Open(const std::string& fileName);
    // The same for a file given by reference (an index snapshot's IDX_CON.IDX).
    void Open(TIndexFileRef file);

    // Data() := the expanded block holding `recordNumber` (kept when it is the one
    // held), or empty. Throws
    // EInOutError, the expansion errors of compress/CompressErrors.h, and
    // EContentBlockTooLarge for a block claiming more than kMaxContentBlockBytes.
    void LoadBlock(std::int32_t recordNumber);

    // The extract of `recordNumber`, or empty. Throws as LoadBlock.
    std::string GetContent(std::int32_t recordNumber);

    const std::string& FileName() const { return fileName_; }
    const std::vector<TBlockTableEntry>& BlockTable() const { return blockTable_.Entries(); }
    const std::string& Data() const { return data_; }

  private:
    std::string fileName_;
    TIndexFileOpen open_;
    TBlockTable blockTable_;
    std::string data_;
    std::int64_t loadedStart_ = -1;  // offset of the block in data_
};
