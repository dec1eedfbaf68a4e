#include "indexfiles/DocumentListWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>

#include "indexfiles/IndexFileNames.h"
#include "indexfiles/LittleEndian.h"

namespace {

constexpr std::int64_t kMaxTableValue = std::numeric_limits<std::int32_t>::max();

[[noreturn]] void throwFileError(int code, const std::string& what, const std::string& path) {
    throw std::runtime_error(what + " " + path + ": " + std::generic_category().message(code));
}

std::FILE* create(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) throwFileError(errno, "cannot create", path);
    return f;
}

std::string tableEntry(std::int64_t number, std::int64_t offset) {
    return IntToBytes(static_cast<std::int32_t>(number), 4) +
           IntToBytes(static_cast<std::int32_t>(offset), 4);
}

}  // namespace

TDocumentListWriter::TDocumentListWriter(const std::string& idxPath, int numberWidth,
                                         std::size_t blockBytes)
    : idxPath_(idxPath),
      idyPath_(BlockTableName(idxPath)),
      width_(numberWidth),
      blockBytes_(blockBytes) {
    if (numberWidth < kMinDocumentNumberWidth || numberWidth > kMaxDocumentNumberWidth)
        throw std::invalid_argument("document number width must be 2 to 4, not " +
                                    std::to_string(numberWidth));
    idx_ = create(idxPath_);
    try {
        idy_ = create(idyPath_);
    } catch (...) {
        std::fclose(idx_);
        throw;
    }
}

TDocumentListWriter::~TDocumentListWriter() {
    if (idx_ != nullptr) std::fclose(idx_);
    if (idy_ != nullptr) std::fclose(idy_);
}

void TDocumentListWriter::Add(std::uint32_t number, std::string_view documentText) {
    if (finished_) throw std::logic_error("document list already finished: " + idxPath_);
    const std::int64_t n = number;
    if (n <= lastNumber_)
        throw std::invalid_argument("document numbers must ascend: " + std::to_string(n) +
                                    " after " + std::to_string(lastNumber_));
    const std::int64_t limit =
        std::min<std::int64_t>(kMaxTableValue, std::int64_t{1} << (8 * width_));
    if (n >= limit)
        throw std::invalid_argument("document number " + std::to_string(n) + " does not fit " +
                                    std::to_string(width_) + " bytes");
    if (documentText.size() + 2 < static_cast<std::size_t>(width_))
        throw std::invalid_argument("document text of " + std::to_string(documentText.size()) +
                                    " bytes is too short for number width " +
                                    std::to_string(width_));

    const std::size_t recordSize = documentText.size() + 3 + static_cast<std::size_t>(width_);
    const std::int64_t end = blockOffset_ + static_cast<std::int64_t>(block_.size()) +
                             static_cast<std::int64_t>(recordSize);
    if (end > kMaxTableValue - kDocumentSliceExtra)
        throw std::runtime_error("document list would exceed 2 GiB: " + idxPath_);

    if (block_.empty()) blockFirst_ = n;
    const std::size_t textAt = block_.size() + 1;
    block_ += kDocumentRecordStart;
    block_ += documentText;
    block_ += kDocumentNumberMark;
    block_ += IntToBytes(static_cast<std::int32_t>(number), width_);
    block_ += kDocumentRecordEnd;
    for (std::size_t i = textAt; i < textAt + documentText.size(); ++i)
        if (IsRecordControlByte(block_[i])) block_[i] = kControlByteReplacement;
    lastNumber_ = n;
    if (block_.size() >= blockBytes_) flushBlock();
}

void TDocumentListWriter::flushBlock() {
    if (block_.empty()) return;
    write(idy_, idyPath_, tableEntry(blockFirst_, blockOffset_));
    write(idx_, idxPath_, block_);
    blockOffset_ += static_cast<std::int64_t>(block_.size());
    block_.clear();
}

void TDocumentListWriter::Finish() {
    if (finished_) return;
    flushBlock();
    write(idy_, idyPath_, tableEntry(lastNumber_ + 1, blockOffset_));
    finished_ = true;
    std::FILE* idx = idx_;
    std::FILE* idy = idy_;
    idx_ = idy_ = nullptr;
    const int idxFailed = std::fclose(idx) != 0 ? errno : 0;
    const int idyFailed = std::fclose(idy) != 0 ? errno : 0;
    if (idxFailed != 0) throwFileError(idxFailed, "cannot write", idxPath_);
    if (idyFailed != 0) throwFileError(idyFailed, "cannot write", idyPath_);
}

void TDocumentListWriter::write(std::FILE* f, const std::string& path, std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        throwFileError(errno, "cannot write", path);
}
