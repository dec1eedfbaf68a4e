// Arbitrary bytes through ExpandString: the result is the input unchanged, or an
// expansion consistent with the header (for LH5, what a fresh decoder gives), or
// one of the expander's own errors. Anything else aborts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "compress/BlockHeader.h"
#include "compress/CompressErrors.h"
#include "compress/ExpandString.h"
#include "compress/Lh5Decoder.h"

namespace {

// Bigger claimed sizes decode zero bits for a long while: real, but slow to fuzz.
constexpr std::int32_t kMaxFuzzedSize = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto header = TBlockHeader::DecodeFrom(input);
    if (header && header->expandedSize > kMaxFuzzedSize) return 0;

    std::string out;
    try {
        out = ExpandString(input);
    } catch (const EUnrecognizedCompressionMethod&) {
        return 0;
    } catch (const EInvalidHeaderArchiveType&) {
        return 0;
    } catch (const EBadChecksum&) {
        return 0;
    } catch (const ELZHBadDecodeTable&) {
        return 0;
    } catch (const EReservedHeaderField&) {
        return 0;
    }

    if (size <= kBlockHeaderSize || !header) {
        if (out != input) std::abort();
        return 0;
    }
    const auto method = FindCompressMethod(header->methodId);
    if (!method || header->archiveType != 0 || header->reserved > 0) std::abort();
    const std::string_view payload = input.substr(kBlockHeaderSize);
    const bool checked = !(*method == TCompressMethod::Non && header->checksum == 0);
    if (checked && AddByteSum(0, out) != header->checksum) std::abort();
    switch (*method) {
        case TCompressMethod::Non:
            if (out != payload) std::abort();
            break;
        case TCompressMethod::Lh5: {
            const std::int64_t want = header->expandedSize;
            const std::int64_t got = std::int64_t(out.size());
            if (want <= 0 ? got != 0 : (got < want || got >= want + 256)) std::abort();
            // The expander reuses its thread's decoder: nothing of the inputs before
            // may show in this one's output.
            if (want > 0 && out != DecodeLH5(payload, static_cast<std::size_t>(want))) std::abort();
            break;
        }
        case TCompressMethod::Cus:
            if (!out.empty()) std::abort();
            break;
        default:
            std::abort();  // refused methods never return
    }
    return 0;
}
