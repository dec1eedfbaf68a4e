/*
 * Writes and reads the 21-byte block header one byte at a time in little-endian order, whatever
 * the host's byte order. Also finds a method by its id and adds up bytes for the checksum.
 */
#include "compress/BlockHeader.h"

namespace {

void putLE32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint32_t getLE32(std::string_view in, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}

}  // namespace

std::string TBlockHeader::EncodeTo() const {
    std::string out;
    out.reserve(kBlockHeaderSize);
    out.append(kBlockMagic);
    out.append(methodId.substr(0, kBlockMethodIdSize));
    // A long id is cut and a short one padded with spaces to 3 bytes, so the numeric fields start
    // at offset 8.
    out.resize(5 + kBlockMethodIdSize, ' ');
    // A negative size keeps its two's-complement bits, which the cast in DecodeFrom turns back.
    putLE32(out, static_cast<std::uint32_t>(expandedSize));
    out.push_back(static_cast<char>(archiveType));
    putLE32(out, checksum);
    putLE32(out, static_cast<std::uint32_t>(reserved));
    return out;
}

std::optional<TBlockHeader> TBlockHeader::DecodeFrom(std::string_view bytes) {
    if (bytes.size() < kBlockHeaderSize || bytes.substr(0, kBlockMagic.size()) != kBlockMagic)
        return std::nullopt;
    TBlockHeader h;
    h.methodId = std::string(bytes.substr(5, kBlockMethodIdSize));
    h.expandedSize = static_cast<std::int32_t>(getLE32(bytes, 8));
    h.archiveType = static_cast<std::uint8_t>(bytes[12]);
    h.checksum = getLE32(bytes, 13);
    h.reserved = static_cast<std::int32_t>(getLE32(bytes, 17));
    return h;
}

std::optional<TCompressMethod> FindCompressMethod(std::string_view id) {
    for (std::size_t i = 0; i < kMethodIds.size(); ++i)
        if (kMethodIds[i] == id) return static_cast<TCompressMethod>(i);
    return std::nullopt;
}

std::uint32_t AddByteSum(std::uint32_t sum, std::string_view bytes) {
    // The sum wraps modulo 2^32, so it can be built up block by block.
    for (unsigned char c : bytes) sum += c;
    return sum;
}
