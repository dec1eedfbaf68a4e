#pragma once
// Building compressed blocks (layout in BlockHeader.h): the writing side of
// ExpandString.

#include <string>
#include <string_view>

#include "compress/BlockHeader.h"
#include "compress/CompressErrors.h"

// Data of more than INT32_MAX bytes: the expanded-size field cannot hold it.
class ECompressedBlockTooLarge : public ECompressError {
  public:
    ECompressedBlockTooLarge()
        : ECompressError("Data too large for a compressed block (more than 2147483647 bytes)") {}
};

// A block holding `data`: "LH5" when that is smaller than storing it, "NON"
// otherwise. Empty data gives the empty string (see MakeBlock). Throws
// ECompressedBlockTooLarge.
std::string CompressBlock(std::string_view data);

// A block holding `data` with the given method, TCompressMethod::Non or ::Lh5
// (anything else throws std::invalid_argument). A block must be longer than its
// header to be recognised: for empty data, "LH5" gets a one-byte payload and
// "NON" gives the empty string, which expands to itself. Throws
// ECompressedBlockTooLarge.
std::string MakeBlock(std::string_view data, TCompressMethod method);
