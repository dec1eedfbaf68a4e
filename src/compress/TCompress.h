#pragma once
// The expander of compressed blocks (layout in BlockHeader.h).

#include <memory>

#include "compress/ByteStream.h"

// The working state of one expansion: buffers, sums and the decoder.
struct TCompThreadSafety;

class TCompress {
  public:
    TCompress();
    ~TCompress();
    TCompress(const TCompress&) = delete;
    TCompress& operator=(const TCompress&) = delete;

    // Expands what `source` holds from its position to its end and writes the result
    // to `dest` at its position. Input that is not a compressed block (21 bytes or
    // fewer, or no magic) is copied unchanged. A "CUS" block has no handler here: it
    // writes nothing, and passes only with checksum 0. Throws the errors of
    // CompressErrors.h; `dest` may then hold part of the result.
    void ExpandStream(TStream& dest, TStream& source);

  private:
    std::unique_ptr<TCompThreadSafety> state_;
};
