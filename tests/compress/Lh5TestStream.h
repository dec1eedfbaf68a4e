#pragma once
// Builds -lh5- bit streams by hand for the decoder's tests: the code descriptions
// of a block from chosen code lengths, then symbols coded with those codes. A
// reference model applies the same symbols to a plain 8192-byte window.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compress/Lh5Format.h"

class TBitWriter {
  public:
    // The low `bits` bits of value, most significant first.
    void put(std::uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (used_ % 8 == 0) bytes_.push_back(0);
            if ((value >> i) & 1) bytes_.back() |= static_cast<char>(0x80 >> (used_ % 8));
            ++used_;
        }
    }
    // A code-length or position code length: 3 bits, from 7 on as 7 plus a run of
    // 1 bits ended by a 0 bit.
    void putPtLength(unsigned length) {
        if (length < 7) return put(length, 3);
        put(7, 3);
        for (unsigned i = 7; i < length; ++i) put(1, 1);
        put(0, 1);
    }
    const std::string& bytes() const { return bytes_; }

  private:
    std::string bytes_;
    std::size_t used_ = 0;
};

// Canonical codes of a set of lengths: shorter codes first, then symbol order.
inline std::vector<std::uint32_t> CanonicalCodes(const std::vector<std::uint8_t>& lengths) {
    std::vector<std::uint32_t> codes(lengths.size());
    std::uint32_t code = 0;
    for (unsigned l = 1; l <= 16; ++l, code <<= 1)
        for (std::size_t s = 0; s < lengths.size(); ++s)
            if (lengths[s] == l) codes[s] = code++;
    return codes;
}

struct TLh5Symbol {
    int literal = -1;  // a byte, or -1 for a match
    unsigned length = 0;
    unsigned distance = 0;
};

// One block's codes. A code given by its single symbol (or, for C and P, by no
// lengths at all: symbol 0) is sent in the one-symbol form and takes no bits.
struct TLh5Block {
    std::vector<std::uint8_t> cLengths;  // up to 510, missing ones are 0
    std::vector<std::uint8_t> pLengths;  // up to 14
    std::optional<unsigned> cSingle;
    std::optional<unsigned> pSingle;
    std::optional<unsigned> tSingle;
    // The code-length code; its default has all 19 symbols: 13 of length 4, 6 of 5.
    std::vector<std::uint8_t> tLengths = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5};

    void writeHeader(TBitWriter& w, unsigned codeCount) const {
        w.put(codeCount, 16);
        writePt(w, tSingle ? std::vector<std::uint8_t>{} : tLengths, tSingle, kLh5TBit, true);
        if (cSingle) {
            w.put(0, kLh5CBit);
            w.put(*cSingle, kLh5CBit);
        } else {
            writeC(w);
        }
        writePt(w, pLengths, pSingle, kLh5PBit, false);
    }

    void writeSymbol(TBitWriter& w, const TLh5Symbol& s) const {
        if (s.literal >= 0) return putCode(w, cLengths, unsigned(s.literal));
        putCode(w, cLengths, s.length + kLh5MatchCodeBias);
        unsigned p = 0;
        while ((1u << p) <= s.distance) ++p;  // 0 for distance 0, else its bit width
        putCode(w, pLengths, p);
        if (p >= 2) w.put(s.distance - (1u << (p - 1)), int(p) - 1);
    }

  private:
    static void putCode(TBitWriter& w, const std::vector<std::uint8_t>& lengths, unsigned symbol) {
        // No bits for a single-symbol code, nor (for the error cases) for a symbol
        // the code lacks.
        if (symbol >= lengths.size() || lengths[symbol] == 0) return;
        w.put(CanonicalCodes(lengths)[symbol], lengths[symbol]);
    }

    static void writePt(TBitWriter& w, const std::vector<std::uint8_t>& lengths,
                        std::optional<unsigned> single, int countBits, bool zeroRun) {
        if (single || lengths.empty()) {
            w.put(0, countBits);
            w.put(single.value_or(0), countBits);
            return;
        }
        w.put(unsigned(lengths.size()), countBits);
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            w.putPtLength(lengths[i]);
            if (zeroRun && i == 2) w.put(0, 2);
        }
    }

    void writeC(TBitWriter& w) const {
        const auto& tCode = tSingle ? std::vector<std::uint8_t>{} : tLengths;
        w.put(unsigned(cLengths.size()), kLh5CBit);
        for (std::size_t i = 0; i < cLengths.size();) {
            std::size_t zeros = 0;
            while (i + zeros < cLengths.size() && cLengths[i + zeros] == 0) ++zeros;
            if (zeros >= 20) {
                zeros = std::min<std::size_t>(zeros, 20 + 511);
                putCode(w, tCode, 2);
                w.put(unsigned(zeros - 20), kLh5CBit);
            } else if (zeros >= 3) {
                zeros = std::min<std::size_t>(zeros, 3 + 15);
                putCode(w, tCode, 1);
                w.put(unsigned(zeros - 3), 4);
            } else if (zeros > 0) {
                zeros = 1;
                putCode(w, tCode, 0);
            } else {
                putCode(w, tCode, cLengths[i] + 2u);
                zeros = 1;
            }
            i += zeros;
        }
    }
};

// Lengths with the given symbols at the given lengths, all others 0.
inline std::vector<std::uint8_t> Lengths(std::size_t size,
                                         std::initializer_list<std::pair<unsigned, unsigned>> set) {
    std::vector<std::uint8_t> v(size, 0);
    for (auto [symbol, length] : set) v.at(symbol) = static_cast<std::uint8_t>(length);
    return v;
}

// A stream of one block holding `symbols`.
inline std::string Lh5Stream(const TLh5Block& block, const std::vector<TLh5Symbol>& symbols) {
    TBitWriter w;
    block.writeHeader(w, unsigned(symbols.size()));
    for (const auto& s : symbols) block.writeSymbol(w, s);
    return w.bytes();
}

// What the symbols decode to: literals and byte-by-byte copies in a window that
// starts as spaces.
inline std::string Lh5Reference(const std::vector<TLh5Symbol>& symbols) {
    std::array<char, kLh5DicSize> window;
    window.fill(static_cast<char>(kLh5WindowFill));
    std::string out;
    auto emit = [&](char c) {
        window[out.size() % kLh5DicSize] = c;
        out.push_back(c);
    };
    for (const auto& s : symbols) {
        if (s.literal >= 0) {
            emit(static_cast<char>(s.literal));
            continue;
        }
        for (unsigned i = 0; i < s.length; ++i)
            emit(window[(out.size() + 2 * kLh5DicSize - s.distance - 1) % kLh5DicSize]);
    }
    return out;
}

inline TLh5Symbol Lit(char c) {
    return {static_cast<unsigned char>(c), 0, 0};
}
inline TLh5Symbol Match(unsigned length, unsigned distance) {
    return {-1, length, distance};
}
