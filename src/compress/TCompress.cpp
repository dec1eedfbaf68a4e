#include "compress/TCompress.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "compress/BlockHeader.h"
#include "compress/CompressErrors.h"
#include "compress/Lh5Decoder.h"

namespace {

constexpr std::size_t kBufferSize = 8192;

// A header may claim up to 2 GiB; trust it only as far as the payload could
// plausibly expand.
constexpr std::uint64_t kReserveFloor = std::uint64_t{1} << 20;
constexpr std::uint64_t kReservePerPayloadByte = 16;

std::size_t reservationFor(std::int32_t expandedSize, std::uint64_t payloadSize) {
    if (expandedSize <= 0) return 0;
    const std::uint64_t cap = std::max(kReserveFloor, payloadSize * kReservePerPayloadByte);
    return static_cast<std::size_t>(std::min<std::uint64_t>(std::uint64_t(expandedSize), cap));
}

void copyUnchanged(TStream& dest, TStream& source, std::uint64_t count) {
    std::array<char, kBufferSize> buffer;
    while (count > 0) {
        const std::size_t n =
            source.read(buffer.data(), std::min<std::uint64_t>(count, kBufferSize));
        if (n == 0) break;
        dest.write(buffer.data(), n);
        count -= n;
    }
}

void yieldProcessor() {
    std::this_thread::yield();
}

// One decoder per thread, used for every block it expands: its 60 KiB state is
// then neither allocated nor cleared per block (each decoding starts afresh), and
// a page with a dozen extracts leaves no 60 KiB holes in the heap.
TLh5Decoder& threadDecoder() {
    thread_local TLh5Decoder decoder;
    return decoder;
}

}  // namespace

struct TCompThreadSafety : TLh5Input, TLh5Output {
    TStream* source = nullptr;
    TStream* dest = nullptr;

    std::array<std::uint8_t, kBufferSize> inBuffer;
    std::uint64_t inLeft = 0;  // payload bytes not yet read into inBuffer
    bool inEof = false;

    std::array<std::uint8_t, kBufferSize> outBuffer;
    std::size_t outFill = 0;
    std::uint32_t outSum = 0;

    void begin(TStream& d, TStream& s, std::uint64_t payloadSize) {
        dest = &d;
        source = &s;
        inLeft = payloadSize;
        inEof = payloadSize == 0;
        outFill = 0;
        outSum = 0;
    }

    // Refills the input buffer; 0 once the payload is used up.
    std::size_t fillInput() {
        if (inEof) return 0;
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(inLeft, kBufferSize));
        const std::size_t n = source->read(inBuffer.data(), want);
        inLeft -= n;
        if (n == 0 || inLeft == 0) inEof = true;
        yieldProcessor();
        return n;
    }

    void writeOut(const std::uint8_t* data, std::size_t size, bool full) {
        if (size == 0) return;
        if (full) yieldProcessor();
        outSum = AddByteSum(outSum, {reinterpret_cast<const char*>(data), size});
        dest->write(data, size);
    }

    void put(const std::uint8_t* data, std::size_t size) {
        while (size > 0) {
            const std::size_t n = std::min(size, kBufferSize - outFill);
            std::memcpy(outBuffer.data() + outFill, data, n);
            outFill += n;
            data += n;
            size -= n;
            if (outFill == kBufferSize) {
                writeOut(outBuffer.data(), outFill, true);
                outFill = 0;
            }
        }
    }

    void flushOut() {
        writeOut(outBuffer.data(), outFill, false);
        outFill = 0;
    }

    // The LH5 decoder reads the payload through the input buffer and fills whole
    // output chunks itself, which go to dest as they are.
    std::size_t nextChunk(const std::uint8_t*& data) override {
        data = inBuffer.data();
        return fillInput();
    }
    void write(const std::uint8_t* data, std::size_t size, bool full) override {
        writeOut(data, size, full);
    }
};

TCompress::TCompress() : state_(std::make_unique<TCompThreadSafety>()) {}
TCompress::~TCompress() = default;

void TCompress::ExpandStream(TStream& dest, TStream& source) {
    const std::uint64_t start = source.position();
    const std::uint64_t end = source.size();
    const std::uint64_t avail = end > start ? end - start : 0;
    if (avail <= kBlockHeaderSize) {
        copyUnchanged(dest, source, avail);
        return;
    }
    std::string raw(kBlockHeaderSize, '\0');
    raw.resize(source.read(raw.data(), raw.size()));
    const auto header = TBlockHeader::DecodeFrom(raw);
    if (!header) {
        source.seek(start);
        copyUnchanged(dest, source, avail);
        return;
    }
    if (header->archiveType != kArchiveTypeSingle) throw EInvalidHeaderArchiveType();
    const auto method = FindCompressMethod(header->methodId);
    if (!method) throw EUnrecognizedCompressionMethod::ForId(header->methodId);
    if (header->reserved > 0) throw EReservedHeaderField();
    const std::uint64_t payloadSize = avail - kBlockHeaderSize;
    dest.reserve(reservationFor(header->expandedSize, payloadSize));

    TCompThreadSafety& s = *state_;
    s.begin(dest, source, payloadSize);
    switch (*method) {
        case TCompressMethod::Non:
            while (const std::size_t n = s.fillInput()) s.put(s.inBuffer.data(), n);
            break;
        case TCompressMethod::Rle:
            throw EUnrecognizedCompressionMethod(kRleDisabledMessage);
        case TCompressMethod::Lzh:
            throw EUnrecognizedCompressionMethod(kLzhDisabledMessage);
        case TCompressMethod::Cus:
            break;  // no custom handler is installed: nothing is written
        case TCompressMethod::Lh5:
            threadDecoder().decode(s, header->expandedSize, s);
            break;
    }
    s.flushOut();

    const bool checked = !(*method == TCompressMethod::Non && header->checksum == 0);
    if (checked && s.outSum != header->checksum) throw EBadChecksum();
}
