/*
 * Turns a sort choice into a list of positions over a hit list, leaving the list itself untouched.
 * The sort field's text maps to THitSort through one name table that both ParseHitSort and
 * HitSortName walk. HitOrder starts from the identity order and keeps it for Relevance. Names
 * partitions the positions, and Path compares the stored paths. Date and size sorts build one key
 * per hit and sort the keys through orderByKey. Every reorder is stable, so hits that tie keep the
 * engine's order.
 */
#include "search/HitOrder.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <tuple>

#include "text/AsciiCase.h"

namespace {

// ParseHitSort returns the sort of the first name that matches. HitSortName returns the first name
// listed for a sort, and this table's first name when none is listed.
constexpr std::pair<std::string_view, THitSort> kSortNames[] = {
    {"relevance", THitSort::Relevance}, {"names", THitSort::Names},
    {"newest", THitSort::Newest},       {"oldest", THitSort::Oldest},
    {"largest", THitSort::Largest},     {"smallest", THitSort::Smallest},
    {"path", THitSort::Path},
};

// The packed date holds year, month, day, hour, minute and seconds from its high
// bits down, so it orders as the date does.
std::int64_t dateKey(const TSearchHit& hit) {
    return hit.dosDateTime;
}

std::int64_t sizeKey(const TSearchHit& hit) {
    // A negative size becomes -1, the key that orderByKey puts last in both directions.
    return hit.size >= 0 ? hit.size : -1;
}

// Keys of the hits where a larger key comes first, -1 (none) always last.
std::vector<std::size_t> orderByKey(const std::vector<std::int64_t>& keys, bool descending) {
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const std::int64_t ka = keys[a];
        const std::int64_t kb = keys[b];
        // When only one of the two keys is negative, the other comes first whatever the direction:
        // keys 5, -1, 3 give 5, 3, -1 descending and 3, 5, -1 ascending.
        if ((ka < 0) != (kb < 0)) return kb < 0;
        return descending ? ka > kb : ka < kb;
    });
    return order;
}

}  // namespace

THitSort ParseHitSort(std::string_view value) {
    // Matching is on the lower-cased value, so "Newest" and "NEWEST" both give Newest.
    const std::string lower = AsciiLowerCase(value);
    for (const auto& [name, sort] : kSortNames) {
        if (lower == name) return sort;
    }
    return THitSort::Relevance;
}

std::string_view HitSortName(THitSort sort) {
    for (const auto& [name, each] : kSortNames) {
        if (each == sort) return name;
    }
    return kSortNames[0].first;
}

std::vector<std::size_t> HitOrder(const THitList& hits, THitSort sort) {
    const std::size_t n = hits.Count();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (sort == THitSort::Relevance || n < 2) return order;

    if (sort == THitSort::Names) {
        std::vector<bool> name(n);
        for (std::size_t i = 0; i < n; ++i) name[i] = hits[i].IsNameMatch();
        // Name matches move ahead of the other hits, and stable_partition keeps each group in the
        // engine's order.
        std::stable_partition(order.begin(), order.end(), [&](std::size_t i) { return name[i]; });
        return order;
    }
    if (sort == THitSort::Path) {
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const std::string& pa = hits[a].path;
            const std::string& pb = hits[b].path;
            const int folded = CompareHitLines(pa, pb);
            return folded != 0 ? folded < 0 : pa < pb;
        });
        return order;
    }
    const bool byDate = sort == THitSort::Newest || sort == THitSort::Oldest;
    std::vector<std::int64_t> keys(n);
    for (std::size_t i = 0; i < n; ++i) keys[i] = byDate ? dateKey(hits[i]) : sizeKey(hits[i]);
    return orderByKey(keys, sort == THitSort::Newest || sort == THitSort::Largest);
}
