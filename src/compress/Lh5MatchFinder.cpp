#include "compress/Lh5MatchFinder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "compress/Lh5Format.h"

namespace {

constexpr std::size_t kWindowMask = kLh5DicSize - 1;
// Offsets from base_ are kept below this; a larger one moves base_ forward. Far
// below the 32-bit limit, so that the move happens in every larger input (and is
// exercised), at a cost of a few operations per 256 KiB.
constexpr std::size_t kRebaseLimit = std::size_t{1} << 18;

std::uint64_t load64(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

Lh5MatchFinder::Lh5MatchFinder(std::string_view data, int maxChain, int niceLength)
    : data_(data),
      maxChain_(maxChain),
      niceLength_(static_cast<std::size_t>(std::clamp(niceLength, kLh5Threshold, kLh5MaxMatch))),
      head_(std::size_t{1} << kHashBits, kNoPosition),
      prev_(kLh5DicSize, kNoPosition) {}

std::uint32_t Lh5MatchFinder::hashAt(std::size_t pos) const {
    const auto* p = reinterpret_cast<const unsigned char*>(data_.data() + pos);
    const std::uint32_t v = p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
    return (v * 0x9E3779B1u) >> (32 - kHashBits);
}

std::uint32_t Lh5MatchFinder::relative(std::size_t pos) {
    if (pos - base_ + 1 >= kRebaseLimit) {
        // Keep the last window; everything older becomes an empty slot.
        const std::size_t shift = pos - base_ - kLh5DicSize;
        const auto move = [shift](std::uint32_t& v) {
            v = v > shift ? static_cast<std::uint32_t>(v - shift) : kNoPosition;
        };
        std::for_each(head_.begin(), head_.end(), move);
        std::for_each(prev_.begin(), prev_.end(), move);
        base_ += shift;
    }
    return static_cast<std::uint32_t>(pos - base_ + 1);
}

std::size_t Lh5MatchFinder::matchLength(std::size_t older, std::size_t pos,
                                        std::size_t limit) const {
    const char* a = data_.data() + older;
    const char* b = data_.data() + pos;
    std::size_t len = 0;
    while (len + 8 <= limit) {
        const std::uint64_t diff = load64(a + len) ^ load64(b + len);
        if (diff != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return len + static_cast<std::size_t>(std::countr_zero(diff) / 8);
            else
                return len + static_cast<std::size_t>(std::countl_zero(diff) / 8);
        }
        len += 8;
    }
    while (len < limit && a[len] == b[len]) ++len;
    return len;
}

void Lh5MatchFinder::Insert(std::size_t pos) {
    if (data_.size() - pos < static_cast<std::size_t>(kLh5Threshold)) return;
    const std::uint32_t rel = relative(pos);
    std::uint32_t& slot = head_[hashAt(pos)];
    prev_[pos & kWindowMask] = slot;
    slot = rel;
}

std::size_t Lh5MatchFinder::FindMatches(std::size_t pos, Lh5Match* out) {
    const std::size_t avail = data_.size() - pos;
    if (avail < static_cast<std::size_t>(kLh5Threshold)) return 0;
    const std::size_t limit = std::min<std::size_t>(avail, kLh5MaxMatch);
    const std::uint32_t rel = relative(pos);
    std::uint32_t& slot = head_[hashAt(pos)];
    std::uint32_t cand = slot;
    prev_[pos & kWindowMask] = cand;
    slot = rel;

    const char* cur = data_.data() + pos;
    std::size_t best = kLh5Threshold - 1;
    std::size_t found = 0;
    for (int chain = maxChain_; chain > 0; --chain) {
        // Chain links may be stale (their slot reused by a newer position): a link
        // that does not lead strictly older, or leads out of the window, ends it.
        if (cand == kNoPosition || cand >= rel || rel - cand > kLh5DicSize) break;
        const std::size_t older = base_ + cand - 1;
        const char* prior = data_.data() + older;
        if (prior[best] == cur[best] && prior[0] == cur[0] && prior[1] == cur[1]) {
            const std::size_t len = matchLength(older, pos, limit);
            if (len > best) {
                best = len;
                out[found++] = {static_cast<std::uint16_t>(len),
                                static_cast<std::uint16_t>(pos - older - 1)};
                if (len >= niceLength_ || len == limit) break;
            }
        }
        const std::uint32_t next = prev_[older & kWindowMask];
        if (next >= cand) break;
        cand = next;
    }
    return found;
}
