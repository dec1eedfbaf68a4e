/*
 * Candidates are 4-byte entries packed in a std::string, and every set operation works on them in
 * place. An in-place three-way quicksort keyed by the low three bytes orders them, taking its
 * pivots from a caller's TCandidateRandom. Union, intersection and subtraction each append both
 * inputs without their trailing fragments, sort the result, and then make one linear pass over
 * neighbouring entries. NormalizeCandidates reuses the same sort and then keeps one entry per
 * document.
 */
#include "query/CandidateList.h"

#include <cstring>
#include <stdexcept>

namespace {

constexpr std::size_t kEntry = kCandidateEntrySize;

// Ranges this short are finished by insertion sort.
constexpr std::size_t kInsertionSortMax = 16;

std::uint32_t KeyAt(const unsigned char* p) {
    // Reads three bytes least significant first: bytes 01 02 03 give 0x030201.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
}

// Raw access to whole entries of a byte buffer; entries move as 4-byte words.
struct EntryArray {
    // Not owned; the buffer must outlive the struct and hold every index used.
    unsigned char* data;

    std::uint32_t Key(std::size_t i) const { return KeyAt(data + i * kEntry); }
    // memcpy moves a whole entry without any alignment needs; the loaded word is only stored back,
    // never compared.
    std::uint32_t Load(std::size_t i) const {
        std::uint32_t v;
        std::memcpy(&v, data + i * kEntry, kEntry);
        return v;
    }
    void Store(std::size_t i, std::uint32_t v) const { std::memcpy(data + i * kEntry, &v, kEntry); }
    void Swap(std::size_t i, std::size_t j) const {
        std::uint32_t a = Load(i);
        Store(i, Load(j));
        Store(j, a);
    }
};

// Reads the key through the same byte layout as KeyAt, so the result does not depend on host byte
// order.
std::uint32_t WordKey(std::uint32_t word) {
    unsigned char b[kEntry];
    std::memcpy(b, &word, kEntry);
    return KeyAt(b);
}

void InsertionSort(const EntryArray& e, std::size_t lo, std::size_t hi) {
    for (std::size_t i = lo + 1; i < hi; ++i) {
        std::uint32_t moving = e.Load(i);
        std::uint32_t key = WordKey(moving);
        std::size_t j = i;
        // The strict comparison stops at an equal key, so equal entries keep their relative order
        // in this stage.
        while (j > lo && e.Key(j - 1) > key) {
            e.Store(j, e.Load(j - 1));
            --j;
        }
        e.Store(j, moving);
    }
}

// Sorts entries [lo, hi). Three-way partition around a random pivot, so runs of
// equal numbers leave the range at once; recursion only into the smaller side
// keeps the depth logarithmic.
void QuickSort(const EntryArray& e, std::size_t lo, std::size_t hi, TCandidateRandom& random) {
    while (hi - lo > kInsertionSortMax) {
        std::uint32_t pivot = e.Key(lo + random.Below(hi - lo));
        std::size_t lt = lo, i = lo, gt = hi;
        // Invariant: [lo, lt) below, [lt, i) equal, [gt, hi) above, and [i, gt) still unexamined.
        while (i < gt) {
            std::uint32_t k = e.Key(i);
            if (k < pivot) {
                e.Swap(lt++, i++);
            } else if (k > pivot) {
                // i stays put because the entry swapped in from gt has not been examined yet.
                e.Swap(i, --gt);
            } else {
                ++i;
            }
        }
        // [lo, lt) below the pivot, [lt, gt) equal, [gt, hi) above.
        if (lt - lo < hi - gt) {
            QuickSort(e, lo, lt, random);
            lo = gt;
        } else {
            QuickSort(e, gt, hi, random);
            hi = lt;
        }
    }
    InsertionSort(e, lo, hi);
}

void SortEntries(unsigned char* data, std::size_t count, TCandidateRandom& random) {
    // Zero or one entry is already in order, and it also spares QuickSort an empty range.
    if (count < 2) return;
    QuickSort(EntryArray{data}, 0, count, random);
}

unsigned char* Bytes(std::string& s) {
    return reinterpret_cast<unsigned char*>(s.data());
}

std::uint8_t RankAt(const unsigned char* entry) {
    return entry[KeyWidth];
}

std::string_view WholeEntries(std::string_view list) {
    // Keeps whole entries only: 10 bytes give 8.
    return list.substr(0, list.size() - list.size() % kEntry);
}

TCandidateList Joined(std::string_view a, std::string_view b) {
    a = WholeEntries(a);
    b = WholeEntries(b);
    TCandidateList joined;
    joined.reserve(a.size() + b.size());
    joined.append(a);
    joined.append(b);
    return joined;
}

}  // namespace

std::uint64_t TCandidateRandom::Next() {
    // splitmix64
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// The product divided by 2^64 is in [0, n): n = 10 and Next() = 2^63 give 5.
std::size_t TCandidateRandom::Below(std::size_t n) {
    // Multiply-shift: the small bias is harmless for choosing pivots.
    return static_cast<std::size_t>(
        (static_cast<unsigned __int128>(Next()) * static_cast<std::uint64_t>(n)) >> 64);
}

std::size_t CandidateCount(std::string_view list) {
    return list.size() / kEntry;
}

std::string_view CandidateEntry(std::string_view list, std::size_t i) {
    // The bound is the whole-entry count, so the bytes of a trailing fragment are never reachable.
    if (i >= CandidateCount(list)) throw std::out_of_range("candidate entry out of range");
    return list.substr(i * kEntry, kEntry);
}

std::string_view CandidateKey(std::string_view list, std::size_t i) {
    return CandidateEntry(list, i).substr(0, KeyWidth);
}

std::uint8_t CandidateRank(std::string_view list, std::size_t i) {
    return static_cast<std::uint8_t>(CandidateEntry(list, i)[KeyWidth]);
}

std::uint32_t CandidateDocument(std::string_view list, std::size_t i) {
    return KeyAt(reinterpret_cast<const unsigned char*>(CandidateEntry(list, i).data()));
}

// Document 0x1234567 is written as 67 45 23; its 0x01 byte is dropped.
void AppendCandidate(TCandidateList& list, std::uint32_t document, std::uint8_t rank) {
    const char entry[kEntry] = {
        static_cast<char>(document & 0xff), static_cast<char>((document >> 8) & 0xff),
        static_cast<char>((document >> 16) & 0xff), static_cast<char>(rank)};
    list.append(entry, kEntry);
}

TCandidateList FilterByKind(std::string_view list, const TCandidateKinds& kinds) {
    list = WholeEntries(list);
    TCandidateList kept;
    kept.reserve(list.size());
    for (std::size_t at = 0; at < list.size(); at += kEntry) {
        // Ranks above RankDirectory fail all three tests, so they are dropped whatever the kinds
        // are.
        auto rank = static_cast<std::uint8_t>(list[at + KeyWidth]);
        bool keep = (rank < RankFileName && kinds.content) ||
                    (rank == RankFileName && kinds.fileNames) ||
                    (rank == RankDirectory && kinds.directories);
        if (keep) kept.append(list.substr(at, kEntry));
    }
    return kept;
}

void SortCandidates(TCandidateList& list, TCandidateRandom& random) {
    SortEntries(Bytes(list), CandidateCount(list), random);
}

void NormalizeCandidates(TCandidateList& list, TCandidateRandom& random) {
    std::size_t count = CandidateCount(list);
    if (count < 2) return;
    unsigned char* p = Bytes(list);
    SortEntries(p, count, random);
    // Of each run of equal numbers the first entry of the largest rank stays.
    std::size_t out = 0;
    for (std::size_t i = 0; i < count; ++i) {
        unsigned char* entry = p + i * kEntry;
        // out - 1 is the last entry kept; a later entry replaces it only when its rank is strictly
        // larger, so for ranks 3, 7, 7 of one document the first 7 stays.
        if (out > 0 && KeyAt(p + (out - 1) * kEntry) == KeyAt(entry)) {
            unsigned char* last = p + (out - 1) * kEntry;
            if (RankAt(entry) > RankAt(last)) std::memmove(last, entry, kEntry);
        } else {
            if (out != i) std::memmove(p + out * kEntry, entry, kEntry);
            ++out;
        }
    }
    // The bytes after the last whole entry, a fragment included, move down right behind the kept
    // entries.
    list.erase(out * kEntry, (count - out) * kEntry);
}

std::uint8_t CombinedRank(std::uint8_t a, std::uint8_t b) {
    // Two content ranks give a quarter of their sum, and two more off when they differ by less
    // than 2 and the quarter exceeds 1: 10 and 11 give 5, then 3, while 10 and 20 give 7.
    if (a < RankFileName && b < RankFileName) {
        int r = (a + b) / 4;
        int diff = a > b ? a - b : b - a;
        if (r > 1 && diff < 2) r -= 2;
        return static_cast<std::uint8_t>(r);
    }
    // Two file-name ranks stay 100 and two directory ranks stay 101; any other mix takes the
    // smaller rank, so 40 and 100 give 40.
    if (a == b && (a == RankFileName || a == RankDirectory)) return a;
    return a < b ? a : b;
}

TCandidateList UniteCandidates(std::string_view a, std::string_view b, TCandidateRandom& random) {
    TCandidateList joined = Joined(a, b);
    NormalizeCandidates(joined, random);
    return joined;
}

TCandidateList IntersectCandidates(std::string_view a, std::string_view b,
                                   TCandidateRandom& random) {
    TCandidateList joined = Joined(a, b);
    std::size_t count = CandidateCount(joined);
    // The pointer is still valid after the sort, because sorting only moves bytes and never
    // reallocates the string.
    const unsigned char* p = Bytes(joined);
    SortEntries(Bytes(joined), count, random);
    TCandidateList result;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const unsigned char* entry = p + i * kEntry;
        const unsigned char* next = entry + kEntry;
        if (KeyAt(entry) != KeyAt(next)) continue;
        // The entry's three key bytes come first, then the combined rank takes the fourth byte.
        result.append(reinterpret_cast<const char*>(entry), KeyWidth);
        result.push_back(static_cast<char>(CombinedRank(RankAt(entry), RankAt(next))));
    }
    return result;
}

TCandidateList SubtractCandidates(std::string_view a, std::string_view b,
                                  TCandidateRandom& random) {
    TCandidateList joined = Joined(a, b);
    std::size_t count = CandidateCount(joined);
    // With fewer than two entries the joined list is returned unsorted.
    if (count < 2) return joined;
    unsigned char* p = Bytes(joined);
    SortEntries(p, count, random);
    // A deleted pair lets the entry after it meet its own successor, never the
    // entry before the pair: of a run of equal numbers only the last of an odd
    // run survives.
    std::size_t out = 0;
    std::size_t i = 0;
    while (i < count) {
        // Keys 3, 3, 3 drop the first pair and keep the last 3; keys 3, 3 leave nothing.
        if (i + 1 < count && KeyAt(p + i * kEntry) == KeyAt(p + (i + 1) * kEntry)) {
            i += 2;
            continue;
        }
        if (out != i) std::memmove(p + out * kEntry, p + i * kEntry, kEntry);
        ++out;
        ++i;
    }
    // Whole-entry count times 4, so no fragment can remain here.
    joined.resize(out * kEntry);
    return joined;
}
