#include "compress/Lh5Decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "compress/CompressErrors.h"

namespace {

// Decoding tables. An entry is (symbol << 5) | code length. The root is indexed by
// the next rootBits bits; a root entry with length kLinkLength names (in its symbol
// field) a subtable indexed by the following 16 - rootBits bits.
constexpr unsigned kLengthMask = 31;
constexpr unsigned kLinkLength = 31;
constexpr int kSymbolShift = 5;
// A code that cannot be used: no lengths at all, or a single symbol out of range.
// It decodes, taking no bits, to a symbol that no code has.
constexpr unsigned kUnusableSymbol = 0x7FF;
constexpr std::uint16_t kUnusableEntry = kUnusableSymbol << kSymbolShift;

constexpr int kCRootBits = 12;
constexpr int kPtRootBits = 8;

// Root plus one subtable per symbol, the most there can be.
constexpr std::size_t tableSize(int symbols, int rootBits) {
    return (std::size_t{1} << rootBits) + (std::size_t(symbols) << (kLh5MaxCodeLength - rootBits));
}

constexpr std::size_t kHistory = kLh5DicSize;
constexpr std::size_t kFlushAt = kHistory + kLh5OutputChunk;
// Bits one symbol can need: character code, position code, position extra bits.
constexpr unsigned kRefillBits = 56;
static_assert(2 * kLh5MaxCodeLength + kLh5DicBit - 1 <= kRefillBits);

[[noreturn]] void badTable() {
    throw ELZHBadDecodeTable();
}

inline std::uint64_t load64be(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}

// Copies a match of `len` bytes from `back` bytes behind `out`, byte after byte in
// effect; may write up to 15 bytes past the match.
inline void copyMatch(std::uint8_t* out, std::size_t back, unsigned len) {
    const std::uint8_t* src = out - back;
    if (back >= 16) {
        for (unsigned i = 0; i < len; i += 16) std::memcpy(out + i, src + i, 16);
    } else if (back >= 8) {
        for (unsigned i = 0; i < len; i += 8) std::memcpy(out + i, src + i, 8);
    } else if (back == 1) {
        std::memset(out, out[-1], len);
    } else {
        for (unsigned i = 0; i < len; ++i) out[i] = src[i];
    }
}

}  // namespace

struct TLh5Decoder::TState {
    // [0, kHistory) the last 8192 bytes, [kHistory, kFlushAt) the output chunk being
    // filled, then room for a final match running over and for wide-copy overshoot.
    alignas(64) std::uint8_t window[kFlushAt + kLh5MaxMatch + 32];
    std::uint16_t cTable[tableSize(kLh5NC, kCRootBits)];
    std::uint16_t pTable[tableSize(kLh5NP, kPtRootBits)];
    std::uint16_t tTable[tableSize(kLh5NT, kPtRootBits)];
    std::uint8_t cLen[kLh5NC];
    std::uint8_t ptLen[kLh5NT];

    // Bit reader: `bits` holds the next bits most significant first; the top
    // `bitCount` are valid, the ones below are zero or copies of the bits to come.
    std::uint64_t bits = 0;
    unsigned bitCount = 0;
    const std::uint8_t* in = nullptr;
    const std::uint8_t* inEnd = nullptr;
    bool inputDone = false;
    TLh5Input* input = nullptr;

    std::uint32_t blockLeft = 0;  // symbols left in the current block

    void refillSlow();
    void refill() {
        if (inEnd - in >= 8) {
            bits |= load64be(in) >> bitCount;
            in += (63 - bitCount) >> 3;
            bitCount |= kRefillBits;
        } else {
            refillSlow();
        }
    }
    // n in 1..16
    unsigned getBits(unsigned n) {
        if (bitCount < 32) refill();
        const auto v = static_cast<unsigned>(bits >> (64 - n));
        bits <<= n;
        bitCount -= n;
        return v;
    }
    unsigned decodeSymbol(const std::uint16_t* table, int rootBits);

    void readBlockHeader();
    unsigned readPtLength();
    void readPtLengths(int symbols, int countBits, int zeroRunAfter, std::uint16_t* table);
    void readCLengths();
};

void TLh5Decoder::TState::refillSlow() {
    while (bitCount < kRefillBits) {
        if (in != inEnd) {
            bits |= std::uint64_t(*in++) << (kRefillBits - bitCount);
            bitCount += 8;
        } else if (!inputDone) {
            const std::uint8_t* data = nullptr;
            const std::size_t n = input->nextChunk(data);
            if (n == 0 || data == nullptr) {
                inputDone = true;
                in = inEnd = nullptr;
            } else {
                in = data;
                inEnd = data + n;
            }
        } else {
            // Past the payload: zero bytes, and the bits below are zero already.
            bitCount += 8 * ((63 - bitCount) >> 3);
        }
    }
}

namespace {

inline unsigned decodeWith(std::uint64_t& bits, unsigned& bitCount, const std::uint16_t* table,
                           int rootBits) {
    unsigned e = table[bits >> (64 - rootBits)];
    if ((e & kLengthMask) == kLinkLength) {
        const int subBits = kLh5MaxCodeLength - rootBits;
        e = table[(std::size_t{1} << rootBits) + (std::size_t(e >> kSymbolShift) << subBits) +
                  ((bits >> (64 - kLh5MaxCodeLength)) & ((1u << subBits) - 1))];
    }
    const unsigned len = e & kLengthMask;
    bits <<= len;
    bitCount -= len;
    return e >> kSymbolShift;
}

}  // namespace

inline unsigned TLh5Decoder::TState::decodeSymbol(const std::uint16_t* table, int rootBits) {
    return decodeWith(bits, bitCount, table, rootBits);
}

namespace {

// Fills `table` for the canonical code of `lengths` (each 0..16).
void buildTable(const std::uint8_t* lengths, int symbols, int rootBits, std::uint16_t* table) {
    unsigned count[kLh5MaxCodeLength + 1] = {};
    for (int s = 0; s < symbols; ++s) ++count[lengths[s]];
    std::uint32_t space = 0;
    for (int l = 1; l <= kLh5MaxCodeLength; ++l) space += count[l] << (kLh5MaxCodeLength - l);
    const std::size_t rootSize = std::size_t{1} << rootBits;
    if (space == 0) {
        std::fill(table, table + rootSize, kUnusableEntry);
        return;
    }
    // Anything but an exactly full code space leaves bit patterns without a code or
    // gives one pattern two codes.
    if (space != std::uint32_t{1} << kLh5MaxCodeLength) badTable();

    // Symbols ordered by code length, then by symbol: the order of their codes.
    std::uint16_t sorted[kLh5NC];
    unsigned next[kLh5MaxCodeLength + 2] = {};
    for (int l = 1; l <= kLh5MaxCodeLength; ++l) next[l + 1] = next[l] + count[l];
    for (int s = 0; s < symbols; ++s)
        if (lengths[s] != 0) sorted[next[lengths[s]]++] = static_cast<std::uint16_t>(s);

    const int subBits = kLh5MaxCodeLength - rootBits;
    std::uint32_t code = 0;
    unsigned k = 0;
    unsigned subtables = 0;
    std::uint32_t lastPrefix = std::numeric_limits<std::uint32_t>::max();
    std::uint16_t* sub = nullptr;
    for (int l = 1; l <= kLh5MaxCodeLength; ++l, code <<= 1) {
        for (unsigned j = 0; j < count[l]; ++j, ++code) {
            const auto entry = static_cast<std::uint16_t>((sorted[k++] << kSymbolShift) | l);
            if (l <= rootBits) {
                std::uint16_t* first = table + (std::size_t(code) << (rootBits - l));
                std::fill(first, first + (std::size_t{1} << (rootBits - l)), entry);
            } else {
                const std::uint32_t prefix = code >> (l - rootBits);
                if (prefix != lastPrefix) {
                    table[prefix] =
                        static_cast<std::uint16_t>((subtables << kSymbolShift) | kLinkLength);
                    sub = table + rootSize + (std::size_t(subtables) << subBits);
                    ++subtables;
                    lastPrefix = prefix;
                }
                const std::uint32_t low = code & ((1u << (l - rootBits)) - 1);
                std::uint16_t* first = sub + (std::size_t(low) << (kLh5MaxCodeLength - l));
                std::fill(first, first + (std::size_t{1} << (kLh5MaxCodeLength - l)), entry);
            }
        }
    }
}

void fillSingle(std::uint16_t* table, int rootBits, int symbols, unsigned symbol) {
    const std::uint16_t entry = symbol < unsigned(symbols)
                                    ? static_cast<std::uint16_t>(symbol << kSymbolShift)
                                    : kUnusableEntry;
    std::fill(table, table + (std::size_t{1} << rootBits), entry);
}

}  // namespace

// A length of the code-length or position code: 3 bits, 7 extended by a run of
// 1 bits ended by a 0 bit.
unsigned TLh5Decoder::TState::readPtLength() {
    if (bitCount < 32) refill();
    auto c = static_cast<unsigned>(bits >> 61);
    unsigned used = 3;
    if (c == 7) {
        const auto ones = static_cast<unsigned>(std::countl_one(bits << 3));
        if (c + ones > kLh5MaxCodeLength) badTable();
        c += ones;
        used += ones + 1;
    }
    bits <<= used;
    bitCount -= used;
    return c;
}

void TLh5Decoder::TState::readPtLengths(int symbols, int countBits, int zeroRunAfter,
                                        std::uint16_t* table) {
    const unsigned n = getBits(countBits);
    std::fill(ptLen, ptLen + symbols, 0);
    if (n == 0) {
        fillSingle(table, kPtRootBits, symbols, getBits(countBits));
        return;
    }
    unsigned i = 0;
    while (i < n) {
        const unsigned c = readPtLength();
        if (i < unsigned(symbols)) ptLen[i] = static_cast<std::uint8_t>(c);
        ++i;
        if (int(i) == zeroRunAfter) i += getBits(2);  // lengths there stay 0
    }
    buildTable(ptLen, symbols, kPtRootBits, table);
}

void TLh5Decoder::TState::readCLengths() {
    const unsigned n = getBits(kLh5CBit);
    std::fill(cLen, cLen + kLh5NC, 0);
    if (n == 0) {
        fillSingle(cTable, kCRootBits, kLh5NC, getBits(kLh5CBit));
        return;
    }
    unsigned i = 0;
    while (i < n) {
        if (bitCount < 32) refill();
        const unsigned c = decodeSymbol(tTable, kPtRootBits);
        if (c <= 2) {
            const unsigned run = c == 0 ? 1 : c == 1 ? getBits(4) + 3 : getBits(kLh5CBit) + 20;
            if (i + run > unsigned(kLh5NC)) badTable();
            i += run;
        } else {
            const unsigned length = c - 2;
            if (length > unsigned(kLh5MaxCodeLength)) badTable();
            if (i < unsigned(kLh5NC)) cLen[i] = static_cast<std::uint8_t>(length);
            ++i;
        }
    }
    buildTable(cLen, kLh5NC, kCRootBits, cTable);
}

void TLh5Decoder::TState::readBlockHeader() {
    blockLeft = getBits(16);
    if (blockLeft == 0) blockLeft = 0x10000;  // the count is taken modulo 2^16
    readPtLengths(kLh5NT, kLh5TBit, kLh5SpecialIndex, tTable);
    readCLengths();
    readPtLengths(kLh5NP, kLh5PBit, -1, pTable);
}

TLh5Decoder::TLh5Decoder() : s_(std::make_unique<TState>()) {}
TLh5Decoder::~TLh5Decoder() = default;

void TLh5Decoder::decode(TLh5Input& input, std::int64_t count, TLh5Output& output) {
    if (count <= 0) return;
    TState& s = *s_;
    std::memset(s.window, kLh5WindowFill, kHistory);
    s.bits = 0;
    s.bitCount = 0;
    s.in = s.inEnd = nullptr;
    s.inputDone = false;
    s.input = &input;
    s.blockLeft = 0;

    std::uint8_t* const chunk = s.window + kHistory;
    std::uint8_t* out = chunk;
    std::int64_t remaining = count;
    while (remaining > 0) {
        if (s.blockLeft == 0) s.readBlockHeader();

        // Symbols until the chunk is full, the block ends or count is reached.
        std::uint8_t* const start = out;
        std::uint8_t* const limit =
            remaining < s.window + kFlushAt - out ? out + remaining : s.window + kFlushAt;
        std::uint32_t left = s.blockLeft;
        // The bit reader lives in locals here: stores through `out` could alias the
        // members and force them to memory on every byte.
        std::uint64_t bits = s.bits;
        unsigned bitCount = s.bitCount;
        const std::uint8_t* in = s.in;
        const std::uint8_t* inEnd = s.inEnd;
        const auto refill = [&] {
            if (inEnd - in >= 8) {
                bits |= load64be(in) >> bitCount;
                in += (63 - bitCount) >> 3;
                bitCount |= kRefillBits;
            } else {
                s.bits = bits;
                s.bitCount = bitCount;
                s.in = in;
                s.refillSlow();
                bits = s.bits;
                bitCount = s.bitCount;
                in = s.in;
                inEnd = s.inEnd;
            }
        };
        const std::uint16_t* const cTable = s.cTable;
        const std::uint16_t* const pTable = s.pTable;
        while (out < limit && left > 0) {
            refill();
            --left;
            unsigned c = decodeWith(bits, bitCount, cTable, kCRootBits);
            if (c < 256) {
                // A second symbol fits the bits left; a match after it needs more.
                *out++ = static_cast<std::uint8_t>(c);
                if (out >= limit || left == 0) break;
                --left;
                c = decodeWith(bits, bitCount, cTable, kCRootBits);
                if (c < 256) {
                    *out++ = static_cast<std::uint8_t>(c);
                    continue;
                }
                refill();
            }
            if (c >= unsigned(kLh5NC)) badTable();
            const unsigned len = c - kLh5MatchCodeBias;
            const unsigned p = decodeWith(bits, bitCount, pTable, kPtRootBits);
            std::size_t distance = p;
            if (p >= 2) {
                if (p >= unsigned(kLh5NP)) badTable();
                const unsigned extra = p - 1;
                distance = (std::size_t{1} << extra) + std::size_t(bits >> (64 - extra));
                bits <<= extra;
                bitCount -= extra;
            }
            copyMatch(out, distance + 1, len);
            out += len;
        }
        s.bits = bits;
        s.bitCount = bitCount;
        s.in = in;
        s.inEnd = inEnd;
        s.blockLeft = left;
        remaining -= out - start;

        if (out >= s.window + kFlushAt) {
            output.write(chunk, kLh5OutputChunk, true);
            const std::size_t keep = std::size_t(out - s.window) - kLh5OutputChunk;
            std::memmove(s.window, s.window + kLh5OutputChunk, keep);
            out = s.window + keep;
        }
    }
    if (out > chunk) output.write(chunk, std::size_t(out - chunk), false);
}

namespace {

class TViewInput : public TLh5Input {
  public:
    TViewInput(std::string_view data, std::size_t chunk) : data_(data), chunk_(chunk) {}
    std::size_t nextChunk(const std::uint8_t*& data) override {
        if (at_ >= data_.size()) return 0;
        const std::size_t n =
            chunk_ == 0 ? data_.size() - at_ : std::min(chunk_, data_.size() - at_);
        data = reinterpret_cast<const std::uint8_t*>(data_.data()) + at_;
        at_ += n;
        return n;
    }

  private:
    std::string_view data_;
    std::size_t chunk_;
    std::size_t at_ = 0;
};

class TStringOutput : public TLh5Output {
  public:
    explicit TStringOutput(std::string& out) : out_(out) {}
    void write(const std::uint8_t* data, std::size_t size, bool) override {
        out_.append(reinterpret_cast<const char*>(data), size);
    }

  private:
    std::string& out_;
};

}  // namespace

std::string DecodeLH5(std::string_view payload, std::size_t count, std::size_t chunk) {
    const auto n = static_cast<std::int64_t>(
        std::min<std::size_t>(count, std::numeric_limits<std::int64_t>::max()));
    std::string out;
    out.reserve(std::min<std::size_t>(count, std::size_t{64} << 20) + kLh5MaxMatch);
    TViewInput input(payload, chunk);
    TStringOutput sink(out);
    TLh5Decoder decoder;
    decoder.decode(input, n, sink);
    return out;
}
