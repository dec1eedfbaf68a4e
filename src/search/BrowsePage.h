#pragma once
// The page of one folder of one catalogue, filled from the template Browse.html.
//
// Template vocabulary (exact, case-sensitive words found anywhere in the text):
//   CATALOGUE_NAME, CATALOGUE_DIR   the catalogue's name and directory name
//   FOLDER_PATH                     the folder's full path (empty at the top)
//   BROWSE_NOTICE                   why nothing is listed (unknown catalogue or
//                                   folder, a path refused); empty otherwise
//   BEGIN_CRUMB..END_CRUMB          repeated for each step from the catalogue's
//                                   top down to the folder, with CRUMB_URL, CRUMB_NAME
//   BEGIN_PREV..END_PREV, BEGIN_NEXT..END_NEXT, URL_PREV, URL_NEXT   paging
//   ENTRY_COUNT, FOLDER_COUNT, FILE_COUNT, COUNTER_START, COUNTER_END
//   BEGIN_ENTRY..END_ENTRY          repeated once per shown entry, folders first:
//   ENTRY_KIND    "folder" or "file"
//   ENTRY_LINK    a folder: a link that browses it; a file: its file link
//   ENTRY_NAME    the name; ENTRY_SIZE the size in bytes, digits grouped (files);
//   ENTRY_DATE    the date, and the time when not midnight
// Every value is HTML-escaped and inserted as text that is never searched again.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "search/FillText.h"
#include "search/FolderListing.h"

// Entries on one page of a folder.
inline constexpr std::int64_t kBrowsePageSize = 100;

struct TBrowseView {
    std::string catalogueDirectory;  // empty when no catalogue was found
    std::string catalogueName;
    std::string folder;  // normalized
    std::vector<TFolderEntry> entries;
    std::int64_t start = 0;  // first entry asked for, from 0
    std::int64_t pageSize = kBrowsePageSize;
    std::string notice;  // plain text
    // The link element of a file entry (the result page's link for that file).
    std::function<std::string(const TFolderEntry&)> fileLink;
};

struct TBrowsePage {
    TFillText text;
    std::int64_t start = 0;  // the first entry shown, moved onto the list
};

TBrowsePage FillBrowsePage(std::string templateText, const TBrowseView& view);
