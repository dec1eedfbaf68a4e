#include "compress/HuffmanCodeBuilder.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <numeric>

std::vector<std::uint8_t> BuildLimitedCodeLengths(std::span<const std::uint32_t> freqs,
                                                  int maxLength) {
    assert(maxLength >= 1 && maxLength <= 31);
    std::vector<std::uint8_t> lengths(freqs.size(), 0);

    std::vector<std::uint32_t> order;  // used symbols, rarest first
    for (std::size_t s = 0; s < freqs.size(); ++s)
        if (freqs[s] != 0) order.push_back(static_cast<std::uint32_t>(s));
    const std::size_t used = order.size();
    if (used < 2) return lengths;
    assert(used <= (std::size_t{1} << maxLength));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return freqs[a] < freqs[b]; });

    // Package-merge. Level 0 holds the leaves; each further level merges the leaves
    // with the pairs ("packages") of the level below. Only the first 2*used - 2 items
    // of any level can ever be selected, so longer lists are cut there. For each
    // level we keep, per item, whether it is a leaf; the leaves within any prefix of
    // a level are always the rarest ones, which is all the length count needs.
    const std::size_t keep = 2 * used - 2;
    std::vector<std::vector<bool>> isLeaf(static_cast<std::size_t>(maxLength));
    std::vector<std::uint64_t> below(order.size()), current;
    for (std::size_t i = 0; i < used; ++i) below[i] = freqs[order[i]];
    isLeaf[0].assign(used, true);
    for (int level = 1; level < maxLength; ++level) {
        current.clear();
        auto& leafFlags = isLeaf[static_cast<std::size_t>(level)];
        leafFlags.clear();
        std::size_t leaf = 0, pair = 0;
        const std::size_t pairs = below.size() / 2;
        while (current.size() < keep && (leaf < used || pair < pairs)) {
            const bool takeLeaf =
                pair >= pairs ||
                (leaf < used && freqs[order[leaf]] <= below[2 * pair] + below[2 * pair + 1]);
            if (takeLeaf) {
                current.push_back(freqs[order[leaf++]]);
                leafFlags.push_back(true);
            } else {
                current.push_back(below[2 * pair] + below[2 * pair + 1]);
                leafFlags.push_back(false);
                ++pair;
            }
        }
        below.swap(current);
    }

    // Walk down from the top level: every leaf selected at a level adds one bit to
    // that symbol's length; every selected package selects two items one level down.
    std::size_t take = keep;
    for (int level = maxLength - 1; level >= 0 && take > 0; --level) {
        const auto& leafFlags = isLeaf[static_cast<std::size_t>(level)];
        take = std::min(take, leafFlags.size());
        std::size_t leaves = 0;
        for (std::size_t i = 0; i < take; ++i) leaves += leafFlags[i] ? 1 : 0;
        for (std::size_t i = 0; i < leaves; ++i) ++lengths[order[i]];
        take = 2 * (take - leaves);
    }
    return lengths;
}

std::vector<std::uint16_t> MakeCanonicalCodes(std::span<const std::uint8_t> lengths) {
    std::array<std::uint32_t, 33> count{};
    for (std::uint8_t len : lengths) ++count[len];
    count[0] = 0;
    std::array<std::uint32_t, 33> next{};
    std::uint32_t code = 0;
    for (std::size_t len = 1; len < next.size(); ++len) {
        code = (code + count[len - 1]) << 1;
        next[len] = code;
    }
    std::vector<std::uint16_t> codes(lengths.size(), 0);
    for (std::size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s] != 0) codes[s] = static_cast<std::uint16_t>(next[lengths[s]]++);
    return codes;
}
