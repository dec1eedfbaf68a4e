// Arbitrary bytes through the XML text extractor: it must keep to its limit and
// never take from the input more than it holds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "catalogue/XmlText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    const std::size_t limit = size % 61 + 1;
    std::string out = "x";
    AppendXmlText(xml, out, limit + 1);
    if (out.size() > limit + 1 || out[0] != 'x') std::abort();
    std::string whole;
    AppendXmlText(xml, whole, 1 << 20);
    // Entities and separators never make the text much longer than the input.
    if (whole.size() > 2 * size + 4) std::abort();
    return 0;
}
