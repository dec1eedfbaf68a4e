#pragma once
// Chooses where the -lh5- blocks of a token sequence end. Every block carries its
// own codes, so a boundary pays for a new code description and wins where the
// statistics of the data change (text after binary, runs after random bytes).

#include <cstddef>
#include <span>
#include <vector>

#include "compress/Lh5Token.h"

// Sizes of consecutive blocks covering `tokens`, each between 1 and
// kLh5MaxBlockCodes tokens. Empty for no tokens.
std::vector<std::size_t> SplitLh5Blocks(std::span<const Lh5Token> tokens);
