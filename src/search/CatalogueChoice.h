#pragma once
// The catalogues (index directories under INDEX_DIR) a search is limited to by
// its catalogue fields. A name counts only when it is exactly the name of an
// index directory there (query/IndexDirectories.h); anything else, including a
// name holding '/', NUL or "..", is unknown and ignored, so no name can reach
// outside INDEX_DIR.

#include <string>
#include <vector>

class TIndexCache;

struct TCatalogueChoice {
    std::vector<std::string> known;    // in the order given; empty: every catalogue
    std::vector<std::string> unknown;  // in the order given
};

// `indexRoot` ends with '/'.
TCatalogueChoice ChooseCatalogues(const std::string& indexRoot,
                                  const std::vector<std::string>& names);

// The notice for names that were ignored ("Unknown catalogue ignored: a, b"); empty
// when there are none. Plain text.
std::string UnknownCataloguesNotice(const std::vector<std::string>& unknown);

// The choice as form fields for the result template's CATALOGUE_CHOICE: a
// checkbox named "catalogue" for every index directory, labelled with its
// IndexName (and the directory name when they differ), checked when chosen;
// empty when there is at most one catalogue to choose from. HTML-escaped. The
// names come from `cache` where it holds the catalogue (null: none).
std::string CatalogueChoiceFields(const std::string& indexRoot,
                                  const std::vector<std::string>& chosen,
                                  TIndexCache* cache = nullptr);
