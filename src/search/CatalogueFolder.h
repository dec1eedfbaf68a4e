#pragma once
// One folder of one catalogue, read from its document list in one pass.

#include <string>
#include <string_view>

#include "search/CatalogueDirectory.h"
#include "search/FolderListing.h"

// The entries of `folder` in `catalogue` under `indexRoot` (ends with '/'). A
// missing document list gives an empty listing; one that cannot be read throws
// EInOutError (indexfiles/FileRead.h).
TFolderListing ReadCatalogueFolder(const std::string& indexRoot, const TCatalogue& catalogue,
                                   std::string_view folder);

// The folder a browse without a path shows: the scanned root (RootDir) when
// documents lie in it, else the catalogue's top.
TFolderListing ReadCatalogueStartFolder(const std::string& indexRoot, const TCatalogue& catalogue);
