#pragma once
// Writes one -lh5- block: the 16-bit token count, the three code descriptions and
// the coded tokens.

#include <span>

#include "compress/Lh5BitWriter.h"
#include "compress/Lh5Token.h"

// `tokens` must hold between 1 and kLh5MaxBlockCodes tokens.
void WriteLh5Block(Lh5BitWriter& out, std::span<const Lh5Token> tokens);
