/*
 * Hashes every case-folded byte triple of a keyword list into a 65 536-bit set, so MayHold can
 * answer "no" when one of a word's triples is absent. TLazyTrigramFilter builds that set only on
 * the second usable request, builds it once even under concurrent calls, and publishes it through
 * an atomic pointer that later calls read without locking.
 */
#include "indexfiles/TrigramFilter.h"

#include "text/AsciiCase.h"

namespace {

unsigned char folded(char c) {
    return static_cast<unsigned char>(AsciiToLower(c));
}

// Bytes a triple of the word must not hold to be looked at: "?" matches any
// byte, and 01 to 04 are the list's own record bytes.
bool looksAt(unsigned char c) {
    return c != '?' && (c < 0x01 || c > 0x04);
}

}  // namespace

std::size_t TTrigramFilter::slot(unsigned char a, unsigned char b, unsigned char c) {
    const std::uint32_t triple = (std::uint32_t{a} << 16) | (std::uint32_t{b} << 8) | c;
    // The product wraps modulo 2^32 and the shift keeps its top 16 bits, so every slot is below
    // kBits.
    return (triple * 2654435761u) >> 16;
}

TTrigramFilter::TTrigramFilter(std::string_view bytes) {
    // A list shorter than 3 bytes sets no bit, so MayHold then rejects every word that has a
    // looked-at triple.
    for (std::size_t i = 0; i + 2 < bytes.size(); ++i)
        bits_.set(slot(folded(bytes[i]), folded(bytes[i + 1]), folded(bytes[i + 2])));
}

bool TTrigramFilter::MayHold(std::string_view word) const {
    // A byte at or above 0x80 gives "maybe" before any triple is tested, whatever the rest of the
    // word holds.
    for (const char c : word)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    for (std::size_t i = 0; i + 2 < word.size(); ++i) {
        const unsigned char a = folded(word[i]);
        const unsigned char b = folded(word[i + 1]);
        const unsigned char c = folded(word[i + 2]);
        if (looksAt(a) && looksAt(b) && looksAt(c) && !bits_.test(slot(a, b, c))) return false;
    }
    return true;
}

const TTrigramFilter* TLazyTrigramFilter::Use(std::string_view bytes, bool usable) {
    if (const TTrigramFilter* filter = ready_.load(std::memory_order_acquire)) return filter;
    // The first usable call only counts itself, so the second one builds the filter. An unusable
    // call returns before the counter, so it never moves the count.
    if (!usable || uses_.fetch_add(1, std::memory_order_relaxed) < 1) return nullptr;
    // Concurrent callers wait here until one of them has built the filter from its own bytes; the
    // release store pairs with the acquire loads so a reader never sees a half-built set.
    std::call_once(made_, [&] {
        filter_ = std::make_unique<const TTrigramFilter>(bytes);
        ready_.store(filter_.get(), std::memory_order_release);
    });
    return ready_.load(std::memory_order_acquire);
}
