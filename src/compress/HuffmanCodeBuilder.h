#pragma once
// Length-limited canonical Huffman codes, as the -lh5- block format stores them:
// only the code lengths travel; codes follow from them, shorter codes first and,
// within one length, in symbol order.

#include <cstdint>
#include <span>
#include <vector>

// Optimal code lengths no longer than maxLength for the given symbol frequencies
// (package-merge). Unused symbols get length 0. With two or more used symbols the
// lengths fill the code space exactly; a lone used symbol gets length 0, since a
// single-symbol code takes no bits. Requires 1 <= maxLength <= 31 and at most
// 2^maxLength used symbols.
std::vector<std::uint8_t> BuildLimitedCodeLengths(std::span<const std::uint32_t> freqs,
                                                  int maxLength);

// The canonical code of each symbol for the given lengths (0 for unused symbols).
// The lengths must not over-fill the code space.
std::vector<std::uint16_t> MakeCanonicalCodes(std::span<const std::uint8_t> lengths);
