#pragma once
// Constants of the -lh5- method: LZSS over an 8 KiB window, coded block by block
// with static canonical Huffman codes. Shared by the decoder and the encoder.
//
// Bit stream, most significant bit first. Each block:
//   16 bits   number of codes (symbols of the character-and-length code) in the block
//   code-length code  (TBIT-bit count, lengths in 3 bits with the 7+unary extension,
//                      after the third length a 2-bit run of further zero lengths)
//   char-and-length code (CBIT-bit count, lengths coded with the code-length code:
//                      0 -> one zero, 1 -> 3 + 4-bit count zeros, 2 -> 20 + 9-bit count
//                      zeros, k >= 3 -> length k - 2)
//   position code     (PBIT-bit count, lengths like the code-length code, no zero run)
// A count of 0 means a single symbol, given in the next TBIT/CBIT/PBIT bits, coded
// with zero bits. Then the symbols: c < 256 literal byte; c >= 256 a match of length
// c - 253 followed by a position code p: distance 0 for p = 0, else 2^(p-1) plus the
// next p - 1 bits. The match copies from (position - distance - 1) mod 8192.

#include <cstddef>
#include <cstdint>

inline constexpr int kLh5DicBit = 13;
inline constexpr std::size_t kLh5DicSize = std::size_t{1} << kLh5DicBit;  // 8192
inline constexpr std::uint8_t kLh5WindowFill = 0x20;  // the window starts as spaces

inline constexpr int kLh5MaxMatch = 256;
inline constexpr int kLh5Threshold = 3;                                // shortest match
inline constexpr int kLh5NC = 255 + kLh5MaxMatch + 2 - kLh5Threshold;  // 510
inline constexpr int kLh5MatchCodeBias = 256 - kLh5Threshold;          // length = code - 253

inline constexpr int kLh5NP = kLh5DicBit + 1;  // 14 position codes
inline constexpr int kLh5PBit = 4;
inline constexpr int kLh5NT = 16 + 3;  // 19 code-length codes
inline constexpr int kLh5TBit = 5;
inline constexpr int kLh5CBit = 9;
inline constexpr int kLh5MaxCodeLength = 16;

// Index into the code-length code from which lengths are stored as k - 2.
inline constexpr int kLh5LengthCodeOffset = 3;
// After this many code-length code lengths comes the 2-bit zero run.
inline constexpr int kLh5SpecialIndex = 3;

// Largest number of codes one block may announce (a 16-bit field).
inline constexpr std::uint32_t kLh5MaxBlockCodes = 0xFFFF;
