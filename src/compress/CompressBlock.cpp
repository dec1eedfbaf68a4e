#include "compress/CompressBlock.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "compress/Lh5Encoder.h"

namespace {

std::string assemble(std::string_view data, TCompressMethod method, std::string_view payload) {
    TBlockHeader header;
    header.methodId = std::string(kMethodIds[static_cast<std::size_t>(method)]);
    header.expandedSize = static_cast<std::int32_t>(data.size());
    header.archiveType = kArchiveTypeSingle;
    header.checksum = AddByteSum(0, data);
    header.reserved = 0;
    std::string block = header.EncodeTo();
    block.reserve(kBlockHeaderSize + payload.size());
    block.append(payload);
    return block;
}

void checkSize(std::string_view data) {
    if (data.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw ECompressedBlockTooLarge();
}

}  // namespace

// Input of at most 21 bytes is never taken for a block, so a block must be longer
// than its header. That matters only for empty data: its LH5 stream is empty and
// gets one padding byte (never read, as nothing is decoded); a stored block of
// nothing cannot exist, and the empty string, which expands to itself, stands in.
std::string MakeBlock(std::string_view data, TCompressMethod method) {
    checkSize(data);
    switch (method) {
        case TCompressMethod::Non:
            return data.empty() ? std::string() : assemble(data, method, data);
        case TCompressMethod::Lh5: {
            std::string packed = EncodeLH5(data);
            if (packed.empty()) packed.push_back('\0');
            return assemble(data, method, packed);
        }
        default:
            throw std::invalid_argument("MakeBlock: only the NON and LH5 methods can be written");
    }
}

std::string CompressBlock(std::string_view data) {
    checkSize(data);
    if (data.empty()) return MakeBlock(data, TCompressMethod::Non);
    const std::string packed = EncodeLH5(data);
    if (packed.size() < data.size()) return assemble(data, TCompressMethod::Lh5, packed);
    return assemble(data, TCompressMethod::Non, data);
}
