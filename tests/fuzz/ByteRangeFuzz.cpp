// Arbitrary bytes as the Range header of a served file (the first 8 bytes give
// the file's size), as a whole request head, and as the query of /file. A range
// answered in part lies inside the file and is not empty; an unusable one is the
// whole file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "http/ByteRange.h"
#include "http/ServedFileAnswer.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::uint64_t fileSize = 0;
    if (size >= sizeof fileSize) {
        std::memcpy(&fileSize, data, sizeof fileSize);
        // Small sizes as often as large ones.
        if ((fileSize & 1) != 0) fileSize = (fileSize >> 1) % 4096;
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string_view range = text.substr(std::min(size, sizeof fileSize));

    const TRangeChoice choice = ChooseByteRange(range, fileSize);
    switch (choice.answer) {
        case TRangeAnswer::Whole:
            check(choice.first == 0 && choice.length == fileSize);
            break;
        case TRangeAnswer::Partial:
            check(choice.length > 0 && choice.first < fileSize &&
                  choice.length <= fileSize - choice.first);
            break;
        case TRangeAnswer::Unsatisfiable:
            check(choice.length == 0);
            break;
    }

    const auto header = RequestHeaderValue(range, "Range");
    if (header)
        check(header->data() >= range.data() &&
              header->data() + header->size() <= range.data() + range.size());

    const TServedFileQuery query = ParseServedFileQuery(range);
    if (query.doc) check(*query.doc >= 0);
    check(query.catalogue.size() <= range.size());
    return 0;
}
