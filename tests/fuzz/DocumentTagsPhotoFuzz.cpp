// Arbitrary bytes as the start of a JPEG through the EXIF reader: tag lines,
// never a crash.
#include <cstdint>
#include <string_view>

#include "TagLinesCheck.h"
#include "catalogue/DocumentTags.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckTagLines(PhotoTagText(bytes));
    return 0;
}
