#pragma once
// The catalogue list page, filled from the template Catalogues.html, and the same
// list as JSON.
//
// Template vocabulary (exact, case-sensitive words found anywhere in the text):
//   CATALOGUE_COUNT                      the number of catalogues
//   BEGIN_CATALOGUE..END_CATALOGUE       the row template, repeated where
//                                        BEGIN_CATALOGUE stood, once per catalogue:
//   CATALOGUE_DIR          the directory name (the `catalogue` field's value)
//   CATALOGUE_NAME         IndexName, else the directory name
//   MEDIUM_LABEL, MEDIUM_TYPE, CATALOGUE_DESCRIPTION
//   CATALOGUE_FILES        FilesCount, digits grouped
//   CATALOGUE_SIZE         TotalFileSize, VOLUME_SIZE, VOLUME_FREE: KiB as "1.5 GiB"
//   CATALOGUE_DATE         CreateDate: the date, and the time when not midnight
//   URL_BROWSE             link to the catalogue's top folder
// Every value is HTML-escaped and inserted as text that is never searched again.

#include <string>
#include <vector>

#include "search/CatalogueDirectory.h"
#include "search/FillText.h"

TFillText FillCataloguePage(std::string templateText, const std::vector<TCatalogue>& catalogues);

// {"count":N,"catalogues":[{...}]} with the row's values as numbers and texts:
// catalogue, name, indexName, mediumLabel, mediumType, description, files,
// totalKiB, volumeKiB, volumeFreeKiB, scanned (ISO 8601 local time, or null when
// unknown), browse (the link as on the page).
std::string CatalogueListJson(const std::vector<TCatalogue>& catalogues);

// The relative link that browses `folder` of `catalogue` from `start` on (the
// catalogue's top folder for an empty folder; `start` 0 leaves the field out).
std::string BrowseUrl(std::string_view catalogue, std::string_view folder, std::int64_t start = 0);

// CreateDate as the locale's date (and time when not midnight); empty when unknown.
std::string CatalogueDateText(double createDate);
