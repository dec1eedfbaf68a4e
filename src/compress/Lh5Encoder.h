#pragma once
// -lh5- compression: the raw bit stream (no archive header) that DecodeLH5 reads.

#include <string>
#include <string_view>

#include "compress/Lh5Parser.h"

// The -lh5- stream of `data`; empty for empty input. The stream does not start
// from the decoder's initial window of spaces: no match reaches before the data.
std::string EncodeLH5(std::string_view data);

// The same with explicit parser settings (a trade of speed against size).
std::string EncodeLH5(std::string_view data, const Lh5ParserOptions& options);
