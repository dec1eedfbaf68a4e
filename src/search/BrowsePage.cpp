/*
 * Fills a browse template with one page of a folder's entries. FillBrowsePage rounds the requested
 * start down to a page boundary, keeps or drops the paging blocks, and replaces the count words.
 * It then cuts the crumb and entry row templates out of the page and puts in rows built by
 * buildCrumbs and buildEntry. Each row is a fresh copy of its template with its own words
 * replaced, so one entry's values never reach another row. The catalogue, directory and folder
 * words are replaced last, once the rows are in place.
 */
#include "search/BrowsePage.h"

#include <algorithm>

#include "indexfiles/DosDateTime.h"
#include "query/LocaleFormat.h"
#include "search/CataloguePage.h"
#include "search/PageNumbers.h"
#include "search/PageText.h"
#include "search/TemplateBlocks.h"

namespace {

// A packed value that IsValidDosDateTime rejects gives an empty text, so a bad stamp leaves
// ENTRY_DATE blank instead of showing a wrong date.
std::string dateText(std::uint32_t packed) {
    if (!IsValidDosDateTime(packed)) return {};
    return DateTimeText(LocalDateTimeOfDos(packed), ShortDateFormat(), LongTimeFormat());
}

// BrowseUrl gets no start here, so the link browses the folder from its first entry. The URL and
// the name are each escaped on their own.
std::string folderLink(const TBrowseView& view, const TFolderEntry& entry) {
    return "<a href=\"" + HtmlEscape(BrowseUrl(view.catalogueDirectory, entry.path)) + "\">" +
           HtmlEscape(entry.name) + "</a>";
}

// A file's link comes from view.fileLink when it is set. Without it, the file shows as its escaped
// name with no link.
TFillText buildEntry(const TFillText& rowTemplate, const TBrowseView& view,
                     const TFolderEntry& entry) {
    TFillText row = rowTemplate;
    row.ReplaceEvery("ENTRY_KIND", entry.isFolder ? "folder" : "file");
    if (entry.isFolder) {
        row.ReplaceEvery("ENTRY_LINK", folderLink(view, entry));
    } else {
        row.ReplaceEvery("ENTRY_LINK",
                         view.fileLink ? view.fileLink(entry) : HtmlEscape(entry.name));
    }
    row.ReplaceEvery("ENTRY_NAME", HtmlEscape(entry.name));
    // Folders get an empty size.
    row.ReplaceEvery("ENTRY_SIZE", entry.isFolder ? std::string() : GroupDigits(entry.size));
    // An entry with a negative document number gets no date, and its dosDateTime is never read.
    row.ReplaceEvery("ENTRY_DATE",
                     entry.document < 0 ? std::string() : dateText(entry.dosDateTime));
    return row;
}

TFillText buildCrumbs(const TFillText& crumbTemplate, const TBrowseView& view) {
    TFillText crumbs;
    // An empty catalogue directory means no catalogue was found. No crumbs are built then, and the
    // crumb block is replaced by nothing.
    if (view.catalogueDirectory.empty()) return crumbs;
    for (const TFolderCrumb& crumb : FolderCrumbs(view.folder)) {
        TFillText row = crumbTemplate;
        row.ReplaceEvery("CRUMB_URL", HtmlEscape(BrowseUrl(view.catalogueDirectory, crumb.path)));
        // The step with an empty path is the catalogue's top, so it is labelled with the
        // catalogue's name instead of its own.
        row.ReplaceEvery("CRUMB_NAME",
                         HtmlEscape(crumb.path.empty() ? view.catalogueName : crumb.name));
        crumbs.Append(row);
    }
    return crumbs;
}

}  // namespace

TBrowsePage FillBrowsePage(std::string templateText, const TBrowseView& view) {
    TFillText page(std::move(templateText));
    const auto total = static_cast<std::int64_t>(view.entries.size());
    // A page size below 1 is treated as 1, so the modulo below never divides by zero.
    const std::int64_t size = std::max<std::int64_t>(view.pageSize, 1);
    // A start beyond the list shows its last page; a negative one the first.
    std::int64_t first =
        std::clamp<std::int64_t>(view.start, 0, std::max<std::int64_t>(total - 1, 0));
    // Example: with size 100, total 250 and start 999, the clamp gives 249 and rounding down gives
    // 200. End is then min(250, 300) = 250, so entries 201 to 250 show and the next block is
    // dropped. An empty list clamps to 0.
    first -= first % size;
    const std::int64_t end = std::min(total, first + size);
    const auto url = [&](std::int64_t start) {
        return HtmlEscape(BrowseUrl(view.catalogueDirectory, view.folder, start));
    };
    if (first > 0) {
        KeepBlocks(page, "BEGIN_PREV", "END_PREV");
        // First is a multiple of size and is greater than 0 here, so the previous start is never
        // negative.
        page.ReplaceEvery("URL_PREV", url(first - size));
    } else {
        DropBlocks(page, "BEGIN_PREV", "END_PREV");
    }
    if (end < total) {
        KeepBlocks(page, "BEGIN_NEXT", "END_NEXT");
        page.ReplaceEvery("URL_NEXT", url(end));
    } else {
        DropBlocks(page, "BEGIN_NEXT", "END_NEXT");
    }

    const auto folders = std::count_if(view.entries.begin(), view.entries.end(),
                                       [](const TFolderEntry& e) { return e.isFolder; });
    page.ReplaceEvery("ENTRY_COUNT", std::to_string(total));
    page.ReplaceEvery("FOLDER_COUNT", std::to_string(folders));
    page.ReplaceEvery("FILE_COUNT", std::to_string(total - folders));
    // Counters are 1-based; with no entries, both show 0.
    page.ReplaceEvery("COUNTER_START", std::to_string(total == 0 ? 0 : first + 1));
    page.ReplaceEvery("COUNTER_END", std::to_string(end));
    page.ReplaceEvery("BROWSE_NOTICE", HtmlEscape(view.notice));

    const TFillText crumbTemplate = CutRowTemplate(page, "BEGIN_CRUMB", "END_CRUMB");
    page.ReplaceEveryMarked("BEGIN_CRUMB", buildCrumbs(crumbTemplate, view));
    const TFillText rowTemplate = CutRowTemplate(page, "BEGIN_ENTRY", "END_ENTRY");
    TFillText rows;
    // No sorting is done here. Only the entries in [first, end) are built, in the order
    // view.entries holds them.
    for (std::int64_t i = first; i < end; ++i) {
        rows.Append(buildEntry(rowTemplate, view, view.entries[static_cast<std::size_t>(i)]));
    }
    page.ReplaceEveryMarked("BEGIN_ENTRY", rows);

    page.ReplaceEvery("CATALOGUE_NAME", HtmlEscape(view.catalogueName));
    page.ReplaceEvery("CATALOGUE_DIR", HtmlEscape(view.catalogueDirectory));
    page.ReplaceEvery("FOLDER_PATH", HtmlEscape(view.folder));
    // The returned start is the adjusted first, so the caller learns where the page really begins.
    return {std::move(page), first};
}
