#pragma once
// IDX_FAN.IDX, the fan index (keyword number -> candidate list), and its block
// table IDX_FAN.IDY.
//
// IDX_FAN.IDX: no header; one record per keyword number from the lowest to the
// highest, then the key alone of the number after the highest (the closing key):
//   01 04 | number (W bytes, unsigned little-endian) | 03 02 | payload | status
// The status is '0' for a valid list; anything else makes the list empty. The
// payload is either plain 4-byte candidate entries (document number, 3 bytes LE;
// rank) or, when it begins with the block magic and the id "LH5", a compressed
// block whose expansion holds the entries split into byte planes (BytePlanes.h).
//
// IDX_FAN.IDY: a block table (BlockTable.h) whose offsets point at a block's first
// record, closed by an entry whose number follows the highest and whose offset is
// that of the closing key.
//
// A reader loads a block as the slice from two bytes before it to eight bytes past
// it, finds the list of n as the bytes between the first key of n and the first
// key of n + 1 after it, and begins its scan of the block table at entry
// n / 100 - 1. So a writer keeps blocks to at most 100 numbers, has at least
// n / 100 - 1 entries before the block of n, and makes sure that no payload holds,
// ahead of the true key, the key of a number that the slice is searched for.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "compress/BlockHeader.h"
#include "indexfiles/LittleEndian.h"

inline constexpr std::string_view kFanKeyHead{"\x01\x04", 2};
inline constexpr std::string_view kFanKeyTail{"\x03\x02", 2};
inline constexpr char kFanListValid = '0';

inline constexpr int kFanNumberWidth = 4;  // W used by the search engine
inline constexpr std::size_t kFanEntrySize = 4;

// Keyword numbers per block, and per step of the reader's table-scan start.
inline constexpr std::int32_t kFanNumbersPerBlock = 100;
// Added to the block length for the slice: the two bytes before the block and the
// eight past it, where the next block's first key (or the closing key) stands.
inline constexpr std::int64_t kFanSliceExtra = 10;

// At most 2^24 entries of 4 bytes: more than any list can hold.
inline constexpr std::int64_t kMaxFanListBytes = std::int64_t{1} << 26;

// Record bytes after which the writer ends a block before 100 numbers are reached,
// so that a lookup never reads much more than the list it wants.
inline constexpr std::size_t kFanBlockBytes = 16 * 1024;

// Lists shorter than this are stored plain without trying to compress them:
// document-ordered lists of fewer than 32 entries practically never come out
// smaller, and each attempt costs a fixed setup of the encoder.
inline constexpr std::size_t kFanMinCompressedListBytes = 128;

// A compressed list claims an expanded size beyond kMaxFanListBytes.
class EFanListTooLarge : public std::runtime_error {
  public:
    explicit EFanListTooLarge(std::int64_t claimed)
        : std::runtime_error("Compressed fan list claims " + std::to_string(claimed) +
                             " bytes, more than a list can hold") {}
};

// 01 04 number 03 02. Widths outside 0..4 give the bytes IntToBytes gives.
inline std::string FanKey(std::int32_t number, int width) {
    std::string key(kFanKeyHead);
    key += IntToBytes(number, width);
    key += kFanKeyTail;
    return key;
}

// True when a payload is to be expanded: it begins with the block magic and "LH5".
inline bool IsCompressedFanPayload(std::string_view payload) {
    const std::string_view lh5 = kMethodIds[static_cast<std::size_t>(TCompressMethod::Lh5)];
    return payload.size() >= kBlockMagic.size() + lh5.size() &&
           payload.substr(0, kBlockMagic.size()) == kBlockMagic &&
           payload.substr(kBlockMagic.size(), lh5.size()) == lh5;
}
