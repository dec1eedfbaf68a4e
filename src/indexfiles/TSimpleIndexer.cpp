/*
 * Reads a document record from a block-split document list. Open records the file and clamps the
 * width, and LoadBlockTable reads the block table. GetDocument loads the block covering the
 * number, opening the file at the first read. It then finds the record's closing key and returns
 * the text back to the nearest record-start byte before it.
 */
#include "indexfiles/TSimpleIndexer.h"

#include <algorithm>
#include <limits>

#include "indexfiles/DocumentListFile.h"
#include "indexfiles/FileRead.h"
#include "indexfiles/LittleEndian.h"
#include "text/TextFind.h"

void TSimpleIndexer::Open(const std::string& fileName, int numberWidth) {
    Open(TIndexFileRef(fileName), numberWidth);
}

void TSimpleIndexer::Open(TIndexFileRef file, int numberWidth) {
    data_.clear();
    currentBlock_ = -1;
    file_ = std::move(file);
    open_ = {};
    opened_ = false;
    numberWidth_ = std::clamp(numberWidth, kMinDocumentNumberWidth, kMaxDocumentNumberWidth);
}

void TSimpleIndexer::LoadBlockTable() {
    data_.clear();
    currentBlock_ = -1;
    blockTable_.Load(file_);
}

const TIndexFile& TSimpleIndexer::dataFile() {
    if (!opened_) {
        open_ = file_.Open();
        opened_ = true;
    }
    if (!open_.file) throw EInOutError(open_.error, FileName());
    return *open_.file;
}

void TSimpleIndexer::loadBlock(std::int32_t n) {
    const int block = blockTable_.FindBlock(n);
    if (block < 0 || block == currentBlock_) return;
    const std::vector<TBlockTableEntry>& table = blockTable_.Entries();
    const std::int64_t offset = table[block].offset;
    std::int64_t count = std::int64_t{table[block + 1].offset} - offset + kDocumentSliceExtra;
    // The count is clamped to the 32-bit range ReadSlice takes.
    count = std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max());
    dataFile().ReadSlice(table[block].offset, static_cast<std::int32_t>(count), data_);
    currentBlock_ = block;
    loadedBytes_ += data_.size();
}

std::string TSimpleIndexer::GetDocument(std::int32_t documentNumber) {
    loadBlock(documentNumber);
    // The key is the number mark, the number in numberWidth_ bytes and the record-end byte; a
    // width of 3 gives a 5-byte key.
    std::string key(1, kDocumentNumberMark);
    key += IntToBytes(documentNumber, numberWidth_);
    key += kDocumentRecordEnd;
    const int p = FindPlain(data_, key, 1);
    if (p == 0) return {};
    const std::size_t keyAt = static_cast<std::size_t>(p) - 1;
    // A key at the very first byte leaves no room for a start byte before it, and keyAt - 1 would
    // wrap around.
    if (keyAt == 0) return {};
    const std::size_t start = data_.rfind(kDocumentRecordStart, keyAt - 1);
    if (start == std::string::npos) return {};
    // The text lies strictly between the start byte and the key. For example, a start byte at 4
    // and a key at 20 give substr(5, 15).
    return data_.substr(start + 1, keyAt - start - 1);
}
