#include "indexfiles/ContentFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "compress/CompressBlock.h"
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

TContentFileWriter::TContentFileWriter(const std::string& idxPath, std::size_t blockBytes)
    : idxPath_(idxPath), idyPath_(BlockTableName(idxPath)), blockBytes_(blockBytes) {
    idx_ = create(idxPath_);
    try {
        idy_ = create(idyPath_);
        write(idx_, idxPath_, std::string_view(&kContentPadByte, 1));
    } catch (...) {
        std::fclose(idx_);
        if (idy_ != nullptr) std::fclose(idy_);
        throw;
    }
}

TContentFileWriter::~TContentFileWriter() {
    if (idx_ != nullptr) std::fclose(idx_);
    if (idy_ != nullptr) std::fclose(idy_);
}

void TContentFileWriter::Add(std::int32_t recordNumber, std::string_view extract) {
    if (finished_) throw std::logic_error("content file already finished: " + idxPath_);
    const std::int64_t n = recordNumber;
    if (n < 0 || n >= kMaxTableValue)
        throw std::invalid_argument("record number " + std::to_string(n) +
                                    " outside 0 to 2147483646");
    if (n <= lastNumber_)
        throw std::invalid_argument("record numbers must ascend: " + std::to_string(n) + " after " +
                                    std::to_string(lastNumber_));
    extract = extract.substr(0, std::min(extract.size(), kMaxExtractBytes));
    const std::size_t recordSize = kContentKeySize + extract.size() + kContentTextEnd.size();
    if (!block_.empty() && block_.size() + recordSize > blockBytes_) flushBlock();

    if (block_.empty()) blockFirst_ = n;
    block_ += ContentKey(recordNumber);
    const std::size_t textAt = block_.size();
    block_ += extract;
    for (std::size_t i = textAt; i < block_.size(); ++i)
        if (IsContentControlByte(block_[i])) block_[i] = kContentControlReplacement;
    block_ += kContentTextEnd;
    lastNumber_ = n;
}

void TContentFileWriter::flushBlock() {
    if (block_.empty()) return;
    const std::string stored = CompressBlock(block_);
    if (offset_ + static_cast<std::int64_t>(stored.size()) > kMaxTableValue)
        throw std::runtime_error("content file would exceed 2 GiB: " + idxPath_);
    write(idy_, idyPath_, tableEntry(blockFirst_, offset_));
    write(idx_, idxPath_, stored);
    offset_ += static_cast<std::int64_t>(stored.size());
    block_.clear();
}

void TContentFileWriter::Finish() {
    if (finished_) return;
    flushBlock();
    if (lastNumber_ >= 0) write(idy_, idyPath_, tableEntry(lastNumber_ + 1, offset_));
    finished_ = true;
    std::FILE* idx = idx_;
    std::FILE* idy = idy_;
    idx_ = idy_ = nullptr;
    const int idxFailed = std::fclose(idx) != 0 ? errno : 0;
    const int idyFailed = std::fclose(idy) != 0 ? errno : 0;
    if (idxFailed != 0) throwFileError(idxFailed, "cannot write", idxPath_);
    if (idyFailed != 0) throwFileError(idyFailed, "cannot write", idyPath_);
}

void TContentFileWriter::write(std::FILE* f, const std::string& path, std::string_view bytes) {
    if (bytes.empty()) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        throwFileError(errno, "cannot write", path);
}
