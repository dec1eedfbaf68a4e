#pragma once
// From the request to the engine's search: the query the engine understands and
// the automatic broadening that repeats a search with wider matching when it
// found few hits (the level table itself is query/SearchLevel.h).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "query/SearchLevel.h"

// A search that found fewer hits than this is repeated with wider matching when
// SEARCH_LEVEL_AUTO is on. Fixed; not DISPLAY_COUNT.
inline constexpr std::size_t kBroadenBelowHits = 20;

// The query text followed by " [EXTENSION x] " for every blank-separated word of
// `extensionText` (trimmed of blanks and control characters first).
std::string ComposeEngineQuery(std::string_view queryText, std::string_view extensionText);

// Runs `search` (which starts afresh and returns the number of hits it found) at
// `mode`; with `broaden` set and fewer than kBroadenBelowHits hits, runs it again
// with prefix matching if that was off, and then, still below, with total search if
// that was off. A search after which `stopped` (when given) answers true is not
// repeated: its hits stand. Returns the mode of the last search, whose hits stand.
TSearchLevel SearchWithBroadening(TSearchLevel mode, bool broaden,
                                  const std::function<std::size_t(const TSearchLevel&)>& search,
                                  const std::function<bool()>& stopped = {});
