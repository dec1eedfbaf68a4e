// A browse request's fields and a document list, both hostile: the form is read,
// the path checked, and the list walked and gathered into the folder the request
// names, in one pass and in small chunks. Every entry must lie below the folder
// and the pages must hold what the listing gave.
//
// Input: the query up to the first newline, then the bytes of DOC_FAN.IDX.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "http/BrowseForm.h"
#include "indexfiles/DocumentListWalk.h"
#include "search/BrowsePage.h"
#include "search/FolderListing.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

std::string entriesText(const TFolderListing& listing) {
    std::string text;
    for (const TFolderEntry& e : listing.Entries()) text += e.path + '\n';
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string_view query = input.substr(0, newline);
    const std::string_view list =
        newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

    const TBrowseForm form = ParseBrowseForm(query);
    check(form.start >= 0);
    BrowsePathProblem(form.path);

    TFolderListing whole(form.path);
    WalkDocumentRecords(list, 3, true, [&](std::int32_t number, std::string_view text) {
        whole.Add(number, text);
        return true;
    });

    // The same list fed in pieces of 7 bytes gives the same folder.
    TFolderListing pieces(form.path);
    std::string pending;
    for (std::size_t at = 0; at <= list.size(); at += 7) {
        pending += list.substr(at, 7);
        const bool atEnd = at + 7 > list.size();
        const std::size_t taken =
            WalkDocumentRecords(pending, 3, atEnd, [&](std::int32_t number, std::string_view text) {
                pieces.Add(number, text);
                return true;
            });
        check(taken <= pending.size());
        pending.erase(0, taken);
    }
    check(entriesText(whole) == entriesText(pieces));

    const std::string& folder = whole.Folder();
    for (const TFolderEntry& e : whole.Entries()) {
        check(!e.name.empty());
        check(e.path.starts_with(folder));
        check(e.path.ends_with(e.name));
    }
    FolderCrumbs(form.path);

    TBrowseView view;
    view.catalogueDirectory = "c";
    view.folder = folder;
    view.entries = whole.Entries();
    view.start = form.start;
    view.pageSize = 3;
    const TBrowsePage page = FillBrowsePage(
        "BEGIN_CRUMB CRUMB_URL CRUMB_NAME END_CRUMB BEGIN_PREV URL_PREV END_PREV "
        "BEGIN_ENTRY ENTRY_LINK ENTRY_SIZE ENTRY_DATE END_ENTRY BEGIN_NEXT URL_NEXT END_NEXT",
        view);
    check(page.start >= 0);
    check(view.entries.empty() || page.start < static_cast<std::int64_t>(view.entries.size()));
    return 0;
}
