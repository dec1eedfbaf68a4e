// Arbitrary bytes through the encoder and back: the stream must decode to exactly
// the input, and the compressed block built from it must expand to the input.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "compress/CompressBlock.h"
#include "compress/ExpandString.h"
#include "compress/Lh5Decoder.h"
#include "compress/Lh5Encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::string stream = EncodeLH5(input);
    // The encoder never lets a match run past the end, so nothing comes out beyond it.
    if (DecodeLH5(stream, input.size()) != input) std::abort();

    if (ExpandString(CompressBlock(input)) != input) std::abort();
    return 0;
}
