#include "indexfiles/TSimpleIndexer.h"

#include <algorithm>
#include <limits>

#include "indexfiles/DocumentListFile.h"
#include "indexfiles/FileRead.h"
#include "indexfiles/IndexFileNames.h"
#include "indexfiles/LittleEndian.h"
#include "query/TextFind.h"

void TSimpleIndexer::Open(const std::string& fileName, int numberWidth) {
    data_.clear();
    currentBlock_ = -1;
    fileName_ = fileName;
    numberWidth_ = std::clamp(numberWidth, kMinDocumentNumberWidth, kMaxDocumentNumberWidth);
}

void TSimpleIndexer::LoadBlockTable() {
    data_.clear();
    currentBlock_ = -1;
    blockTable_.clear();
    firstsAscending_ = true;
    std::string bytes;
    LoadFileToString(BlockTableName(fileName_), bytes);
    const std::size_t entries = bytes.size() / kDocumentBlockEntrySize;
    blockTable_.reserve(entries);
    for (std::size_t i = 0; i < entries; ++i) {
        const char* p = bytes.data() + i * kDocumentBlockEntrySize;
        blockTable_.push_back({BytesToInt(p, 4), BytesToInt(p + 4, 4)});
        if (i > 0 && blockTable_[i].firstNumber < blockTable_[i - 1].firstNumber)
            firstsAscending_ = false;
    }
}

// The first i with first(i) <= n < first(i+1). When the first numbers never
// descend, the blocks' ranges are disjoint and a binary search finds the same i.
int TSimpleIndexer::findBlock(std::int32_t n) const {
    const std::size_t count = blockTable_.size();
    if (count < 2) return -1;
    if (firstsAscending_) {
        const auto above = std::upper_bound(
            blockTable_.begin(), blockTable_.end(), n,
            [](std::int32_t v, const TBlockTableEntry& e) { return v < e.firstNumber; });
        if (above == blockTable_.begin() || above == blockTable_.end()) return -1;
        return static_cast<int>(above - blockTable_.begin()) - 1;
    }
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (blockTable_[i].firstNumber <= n && n < blockTable_[i + 1].firstNumber)
            return static_cast<int>(i);
    }
    return -1;
}

void TSimpleIndexer::loadBlock(std::int32_t n) {
    const int block = findBlock(n);
    if (block < 0 || block == currentBlock_) return;
    const std::int64_t offset = blockTable_[block].offset;
    std::int64_t count = std::int64_t{blockTable_[block + 1].offset} - offset + kDocumentSliceExtra;
    count = std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max());
    ReadFileSlice(fileName_, blockTable_[block].offset, static_cast<std::int32_t>(count), data_);
    currentBlock_ = block;
    loadedBytes_ += data_.size();
}

std::string TSimpleIndexer::GetDocument(std::int32_t documentNumber) {
    loadBlock(documentNumber);
    std::string key(1, kDocumentNumberMark);
    key += IntToBytes(documentNumber, numberWidth_);
    key += kDocumentRecordEnd;
    const int p = FindPlain(data_, key, 1);
    if (p == 0) return {};
    const std::size_t keyAt = static_cast<std::size_t>(p) - 1;
    if (keyAt == 0) return {};
    const std::size_t start = data_.rfind(kDocumentRecordStart, keyAt - 1);
    if (start == std::string::npos) return {};
    return data_.substr(start + 1, keyAt - start - 1);
}
