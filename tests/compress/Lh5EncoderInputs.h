#pragma once
// Inputs for the encoder's tests, each aimed at a corner of the -lh5- format or
// of the encoder: lone-symbol codes, window-edge distances, the longest match,
// blocks beyond 65535 tokens, data whose statistics change.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace lh5test {

struct Lh5EncoderInput {
    std::string name;
    std::string data;
};

inline std::string RandomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// Word salad with a skewed vocabulary, like the text of a content extract.
inline std::string SampleText(std::size_t n, std::uint32_t seed) {
    static const char* const kWords[] = {"the",    "disk",  "catalogue", "index",  "of",
                                         "search", "a",     "document",  "window", "and",
                                         "block",  "query", "keyword",   "to",     "file"};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n) {
        const std::size_t r = rng() % 225;
        s += kWords[(r * r / 225) % std::size(kWords)];
        s += rng() % 9 == 0 ? ".\n" : " ";
    }
    s.resize(n);
    return s;
}

inline std::vector<Lh5EncoderInput> Lh5EncoderInputs() {
    std::vector<Lh5EncoderInput> inputs;
    const auto add = [&](std::string name, std::string data) {
        inputs.push_back({std::move(name), std::move(data)});
    };
    add("empty", "");
    add("one byte (a lone character code, no position code)", "x");
    // Literals 0 and 1 only: both character lengths are 1 with no zeros between, so
    // the code-length code has a lone symbol.
    add("two adjacent symbols", std::string("\0\1\1\0\1\0", 6));
    add("run of one byte (a lone position code)", std::string(1000, 'a'));
    add("long zero run", std::string(300000, '\0'));
    add("all byte values", [] {
        std::string s;
        for (int rep = 0; rep < 40; ++rep)
            for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>(b * 7 + rep));
        return s;
    }());
    add("text", SampleText(60000, 1));
    add("random (blocks of 65535 literals)", RandomBytes(150000, 2));
    {
        // A copy 8192 bytes back is the farthest the window allows; 8193 is too far.
        const std::string r = RandomBytes(8192, 3);
        const std::string s = RandomBytes(8193, 4);
        add("copies at the window edge", r + r + s + s);
    }
    {
        // Repeats of exactly 255, 256 and 257 bytes (the last needs two matches).
        const std::string r = RandomBytes(300, 5);
        std::string s = r;
        for (std::size_t len : {255, 256, 257, 3, 4})
            s += "|" + r.substr(0, len) + RandomBytes(5, len);
        add("match lengths 255 to 257", s);
    }
    {
        std::string s;
        for (std::uint32_t k = 0; k < 12; ++k)
            s += k % 3 == 0   ? RandomBytes(7000, k)
                 : k % 3 == 1 ? SampleText(20000, k)
                              : std::string(3000, char(k));
        add("changing statistics", s);
    }
    add("text beyond 65535 tokens", SampleText(400000, 6));
    return inputs;
}

}  // namespace lh5test
