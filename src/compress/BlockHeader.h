#pragma once
// The compressed block: a 21-byte header followed by the payload, which runs to
// the end of the input (it has no length field of its own). Little-endian.
//
//   offset size field
//        0    5 magic "SPIS" + 0x1A
//        5    3 method id, one of kMethodIds (compared exactly, case included)
//        8    4 expanded size, int32
//       12    1 archive type: 0 = single block; anything else is a multi-block archive
//       13    4 checksum: sum of all expanded bytes modulo 2^32
//       17    4 reserved, int32: 0 (a value above 0 is refused)
//       21    - payload

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::size_t kBlockHeaderSize = 21;
inline constexpr std::size_t kBlockMethodIdSize = 3;
inline constexpr std::string_view kBlockMagic{"SPIS\x1A", 5};
inline constexpr std::uint8_t kArchiveTypeSingle = 0;

// Index into kMethodIds.
enum class TCompressMethod : int { Non = 0, Rle = 1, Lzh = 2, Cus = 3, Lh5 = 4 };

inline constexpr std::array<std::string_view, 5> kMethodIds = {"NON", "RLE", "LZH", "CUS", "LH5"};

struct TBlockHeader {
    std::string methodId;  // always 3 bytes once decoded
    std::int32_t expandedSize = 0;
    std::uint8_t archiveType = kArchiveTypeSingle;
    std::uint32_t checksum = 0;
    std::int32_t reserved = 0;

    // The 21 header bytes. methodId must hold 3 bytes.
    std::string EncodeTo() const;

    // Reads a header from the first 21 bytes; nullopt when there are fewer than 21
    // bytes or the magic is missing. Field values are not checked here.
    static std::optional<TBlockHeader> DecodeFrom(std::string_view bytes);
};

// The method whose id equals `id` exactly, or nullopt.
std::optional<TCompressMethod> FindCompressMethod(std::string_view id);

// Sum of the bytes (as unsigned values) added to `sum`, modulo 2^32.
std::uint32_t AddByteSum(std::uint32_t sum, std::string_view bytes);
