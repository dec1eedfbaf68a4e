#pragma once
// The order in which a page shows the hits of one search. The hit list itself
// stays in the engine's order (rank key, then path); another order is a list of
// positions into it. Hits that tie on the chosen key keep the engine's order.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "query/HitList.h"

enum class THitSort {
    Relevance,  // the engine's order
    Names,      // file and folder name matches first, then the engine's order
    Newest,
    Oldest,
    Largest,
    Smallest,
    Path,  // by stored path, ASCII case folded
};

// The value of the sort field: its name in any ASCII case; anything else
// (empty, unknown, hostile) is Relevance.
THitSort ParseHitSort(std::string_view value);

// The field value that ParseHitSort reads back as `sort` ("relevance", "names", ...).
std::string_view HitSortName(THitSort sort);

// Positions 0..Count()-1 of `hits` in the order `sort` asks for. Hits with a
// negative size come after those with one, for both directions.
std::vector<std::size_t> HitOrder(const THitList& hits, THitSort sort);
