#pragma once
// The catalogues a gateway serves: the index directories under INDEX_DIR, as the
// search finds them (subdirectories, links to directories included, whose names
// do not begin with '.'), in byte order of their names, each with its INDEX.IDX.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "indexfiles/IndexInfo.h"

struct TCatalogue {
    std::string directory;  // the directory's name under INDEX_DIR
    TIndexInfo info;        // defaults when INDEX.IDX is missing or unreadable
    // IndexName, or the directory's name when that is empty.
    const std::string& ShownName() const;
};

// The directory names under `indexRoot` (ends with '/'); none when it cannot be
// listed.
std::vector<std::string> ListCatalogueDirectories(const std::string& indexRoot);

// Each of those directories with its index info. An unreadable INDEX.IDX is
// reported (query/ProblemLog.h) and leaves the defaults.
std::vector<TCatalogue> ReadCatalogues(const std::string& indexRoot);

// The catalogue named `name` by a request: only a name that ListCatalogueDirectories
// gives now, so no request text ("..", "/", NUL, a hidden name) reaches outside
// INDEX_DIR. Nullopt for any other name.
std::optional<TCatalogue> FindCatalogue(const std::string& indexRoot, std::string_view name);
