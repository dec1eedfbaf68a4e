#include "compress/Lh5BlockWriter.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <vector>

#include "compress/HuffmanCodeBuilder.h"

namespace {

// Symbols of the code-length code that stand for runs of zero lengths in the
// character-and-length description: one zero, 3-18 zeros (4-bit count) and
// 20-531 zeros (9-bit count).
constexpr int kZeroOne = 0;
constexpr int kZeroShortRun = 1;
constexpr int kZeroLongRun = 2;
constexpr int kShortRunMin = 3;
constexpr int kShortRunMax = 18;
constexpr int kLongRunMin = 20;

struct Code {
    std::vector<std::uint8_t> lengths;
    std::vector<std::uint16_t> codes;
    int loneSymbol = -1;  // the symbol of a code with fewer than two used symbols

    Code(std::span<const std::uint32_t> freqs) {
        lengths = BuildLimitedCodeLengths(freqs, kLh5MaxCodeLength);
        codes = MakeCanonicalCodes(lengths);
        int used = 0;
        for (std::size_t s = 0; s < freqs.size(); ++s) {
            if (freqs[s] == 0) continue;
            ++used;
            loneSymbol = static_cast<int>(s);
        }
        if (used != 1) loneSymbol = used == 0 ? 0 : -1;
    }

    void Put(Lh5BitWriter& out, int symbol) const {
        out.Put(lengths[static_cast<std::size_t>(symbol)], codes[static_cast<std::size_t>(symbol)]);
    }
};

// A code-length or position code description: count, then each length in 3 bits,
// 7 and above as 111 followed by (length - 7) ones and a zero. After the entry
// at `zeroRunAfter` (if any) a 2-bit count of further zero lengths.
void WriteSmallCode(Lh5BitWriter& out, const Code& code, int countBits, int zeroRunAfter) {
    if (code.loneSymbol >= 0) {
        out.Put(countBits, 0);
        out.Put(countBits, static_cast<std::uint32_t>(code.loneSymbol));
        return;
    }
    const auto& len = code.lengths;
    std::size_t n = len.size();
    while (n > 0 && len[n - 1] == 0) --n;
    out.Put(countBits, static_cast<std::uint32_t>(n));
    std::size_t i = 0;
    while (i < n) {
        const int k = len[i++];
        if (k < 7)
            out.Put(3, static_cast<std::uint32_t>(k));
        else
            out.Put(k - 3, (1u << (k - 3)) - 2);
        if (static_cast<int>(i) == zeroRunAfter) {
            std::size_t zeros = 0;
            while (zeros < 3 && i + zeros < n && len[i + zeros] == 0) ++zeros;
            out.Put(2, static_cast<std::uint32_t>(zeros));
            i += zeros;
        }
    }
}

// One item of the character-and-length description in code-length code symbols:
// a length k as symbol k + 2, or a run of zeros with its count field.
struct LengthItem {
    std::uint8_t symbol;
    std::uint16_t extra;  // run count field, for the two run symbols
};

std::vector<LengthItem> DescribeCharLengths(const std::vector<std::uint8_t>& len) {
    std::size_t n = len.size();
    while (n > 0 && len[n - 1] == 0) --n;
    std::vector<LengthItem> items;
    std::size_t i = 0;
    while (i < n) {
        if (len[i] != 0) {
            items.push_back({static_cast<std::uint8_t>(len[i] + 2), 0});
            ++i;
            continue;
        }
        std::size_t run = 0;
        while (i + run < n && len[i + run] == 0) ++run;
        i += run;
        if (run < kShortRunMin) {
            for (std::size_t k = 0; k < run; ++k) items.push_back({kZeroOne, 0});
        } else if (run <= kShortRunMax) {
            items.push_back({kZeroShortRun, static_cast<std::uint16_t>(run - kShortRunMin)});
        } else if (run < kLongRunMin) {  // 19: one zero and a run of 18
            items.push_back({kZeroOne, 0});
            items.push_back({kZeroShortRun, kShortRunMax - kShortRunMin});
        } else {
            items.push_back({kZeroLongRun, static_cast<std::uint16_t>(run - kLongRunMin)});
        }
    }
    return items;
}

}  // namespace

void WriteLh5Block(Lh5BitWriter& out, std::span<const Lh5Token> tokens) {
    assert(!tokens.empty() && tokens.size() <= kLh5MaxBlockCodes);
    std::array<std::uint32_t, kLh5NC> charFreq{};
    std::array<std::uint32_t, kLh5NP> posFreq{};
    for (const Lh5Token& t : tokens) {
        ++charFreq[t.symbol];
        if (t.IsMatch()) ++posFreq[static_cast<std::size_t>(Lh5PositionCode(t.distance))];
    }
    const Code charCode(charFreq);
    const Code posCode(posFreq);

    out.Put(16, static_cast<std::uint32_t>(tokens.size()));
    if (charCode.loneSymbol >= 0) {
        // The code-length code is read but never used: give it a lone symbol too.
        out.Put(kLh5TBit, 0);
        out.Put(kLh5TBit, 0);
        out.Put(kLh5CBit, 0);
        out.Put(kLh5CBit, static_cast<std::uint32_t>(charCode.loneSymbol));
    } else {
        const std::vector<LengthItem> items = DescribeCharLengths(charCode.lengths);
        std::array<std::uint32_t, kLh5NT> lenFreq{};
        for (const LengthItem& item : items) ++lenFreq[item.symbol];
        const Code lenCode(lenFreq);
        WriteSmallCode(out, lenCode, kLh5TBit, kLh5SpecialIndex);

        std::size_t n = charCode.lengths.size();
        while (n > 0 && charCode.lengths[n - 1] == 0) --n;
        out.Put(kLh5CBit, static_cast<std::uint32_t>(n));
        for (const LengthItem& item : items) {
            lenCode.Put(out, item.symbol);
            if (item.symbol == kZeroShortRun) out.Put(4, item.extra);
            if (item.symbol == kZeroLongRun) out.Put(kLh5CBit, item.extra);
        }
    }
    WriteSmallCode(out, posCode, kLh5PBit, -1);

    for (const Lh5Token& t : tokens) {
        charCode.Put(out, t.symbol);
        if (!t.IsMatch()) continue;
        const int p = Lh5PositionCode(t.distance);
        posCode.Put(out, p);
        if (p > 1) out.Put(p - 1, t.distance & ((1u << (p - 1)) - 1));
    }
}
