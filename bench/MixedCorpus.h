/*
 * Builds a deterministic corpus from a fixed-seed std::mt19937 by appending chunks of one of five
 * kinds until the requested size is reached, then cutting it to that size.
 */
#pragma once
// A reproducible mixed corpus for compression benchmarks: English-like text,
// source-like lines, structured binary records, long runs and random bytes, in
// chunks of a few KiB interleaved, so matches of every length and distance occur.

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

// std::mt19937 is fully specified by the standard, so the same seed and size give the same bytes
// on every platform.
inline std::string MakeMixedCorpus(std::size_t bytes, std::uint32_t seed = 20261212) {
    static constexpr std::string_view kWords[] = {
        "the",     "of",      "catalogue", "index",   "search",  "document", "file",
        "and",     "a",       "to",        "in",      "is",      "that",     "for",
        "disk",    "medium",  "keyword",   "window",  "block",   "with",     "directory",
        "content", "extract", "server",    "gateway", "request", "page",     "result",
        "number",  "table",   "list",      "query",   "word",    "match",    "rank"};
    static constexpr std::string_view kCode[] = {"    if (count > limit) {\n",
                                                 "        return std::nullopt;\n",
                                                 "    }\n",
                                                 "for (std::size_t i = 0; i < n; ++i)\n",
                                                 "    total += values[i];\n",
                                                 "#include <string>\n",
                                                 "int main(int argc, char** argv) {\n"};

    std::mt19937 rng(seed);
    std::string out;
    // The last chunk can run past bytes; the resize at the end cuts it off.
    out.reserve(bytes + 8192);
    while (out.size() < bytes) {
        // Chunk length is from 2048 to 16383 bytes.
        const std::size_t chunk = 2048 + rng() % 14336;
        const std::size_t end = out.size() + chunk;
        // Six equal cases; text takes two of them, so about a third of the chunks are text.
        switch (rng() % 6) {
            case 0:
            case 1: {  // text, Zipf-like word choice
                while (out.size() < end) {
                    const std::size_t r = rng() % 1000;
                    // Squaring r before the division skews the choice: r = 100 gives word 10, r =
                    // 500 gives 250 and then word 250 % 35 = 5.
                    out += kWords[(r * r / 1000) % std::size(kWords)];
                    // About one word in twelve ends a sentence with a newline.
                    out += (rng() % 12 == 0) ? ".\n" : " ";
                }
                break;
            }
            case 2:  // source-like lines
                while (out.size() < end) out += kCode[rng() % std::size(kCode)];
                break;
            case 3: {  // records of little-endian numbers
                // Each record is 4 little-endian bytes of a value that grows by 0 to 299, plus one
                // byte from 0 to 99, so neighbouring records share their high bytes.
                std::uint32_t v = rng();
                while (out.size() < end) {
                    v += rng() % 300;
                    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
                    out.push_back(char(rng() % 100));
                }
                break;
            }
            case 4: {  // runs
                while (out.size() < end) out.append(1 + rng() % 600, char(rng() % 4 ? 0 : rng()));
                break;
            }
            default:  // incompressible bytes
                while (out.size() < end) out.push_back(char(rng()));
                break;
        }
    }
    // The output is exactly bytes long, whatever the last chunk overshot.
    out.resize(bytes);
    return out;
}
