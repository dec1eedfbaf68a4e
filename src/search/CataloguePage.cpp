/*
 * Renders the catalogue list as an HTML page from a template and as JSON, plus the browse links
 * and date texts both of them use. FillCataloguePage replaces the count, cuts out the row template
 * and fills one copy per catalogue with buildRow. CatalogueListJson writes the same fields as raw
 * numbers and unformatted texts, with the scan date as ISO local time. A CreateDate of zero, or
 * one DecodeCreateDate cannot decode, gives no date in either form.
 */
#include "search/CataloguePage.h"

#include <cstdio>

#include "query/LocaleFormat.h"
#include "search/PageNumbers.h"
#include "search/PageText.h"
#include "search/SizeText.h"
#include "search/TemplateBlocks.h"
#include "text/JsonWriter.h"

namespace {

constexpr std::string_view kBeginRow = "BEGIN_CATALOGUE";
constexpr std::string_view kEndRow = "END_CATALOGUE";

// Text fields are passed through HtmlEscape. The counts and sizes come from GroupDigits and
// KibibytesText and are inserted without it.
TFillText buildRow(const TFillText& rowTemplate, const TCatalogue& catalogue) {
    const TIndexInfo& info = catalogue.info;
    TFillText row = rowTemplate;
    row.ReplaceEvery("CATALOGUE_DIR", HtmlEscape(catalogue.directory));
    row.ReplaceEvery("CATALOGUE_NAME", HtmlEscape(catalogue.ShownName()));
    row.ReplaceEvery("CATALOGUE_DESCRIPTION", HtmlEscape(info.Description));
    row.ReplaceEvery("CATALOGUE_FILES", GroupDigits(info.FilesCount));
    row.ReplaceEvery("CATALOGUE_SIZE", KibibytesText(info.TotalFileSize));
    row.ReplaceEvery("CATALOGUE_DATE", HtmlEscape(CatalogueDateText(info.CreateDate)));
    row.ReplaceEvery("MEDIUM_LABEL", HtmlEscape(info.MediumLabel));
    row.ReplaceEvery("MEDIUM_TYPE", HtmlEscape(info.MediumType));
    row.ReplaceEvery("VOLUME_SIZE", KibibytesText(info.VolumeSize));
    row.ReplaceEvery("VOLUME_FREE", KibibytesText(info.VolumeFree));
    // An empty folder makes the link open the catalogue's top.
    row.ReplaceEvery("URL_BROWSE", HtmlEscape(BrowseUrl(catalogue.directory, "")));
    return row;
}

// Zero means no date. A nonzero value that does not decode also gives an empty text, which the
// JSON writes as null.
std::string isoDateTime(double createDate) {
    if (createDate == 0) return {};
    const auto t = DecodeCreateDate(createDate);
    if (!t) return {};
    char text[32];
    // snprintf cuts the text to the 32-byte buffer instead of overrunning it if a field is wider
    // than expected.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t->year, t->month, t->day,
                  t->hour, t->minute, t->second);
    return text;
}

}  // namespace

std::string CatalogueDateText(double createDate) {
    if (createDate == 0) return {};
    const auto t = DecodeCreateDate(createDate);
    if (!t) return {};
    // The decoded fields are formatted as a local date and time with the locale's short date and
    // long time formats.
    const TLocalDateTime local{t->year, t->month, t->day, t->hour, t->minute, t->second};
    return DateTimeText(local, ShortDateFormat(), LongTimeFormat());
}

// Example: catalogue "cd1" with an empty folder and start 0 gives "browse?catalogue=cd1". A start
// of 100 adds "&start=100".
std::string BrowseUrl(std::string_view catalogue, std::string_view folder, std::int64_t start) {
    std::string url = "browse?catalogue=" + PercentEncode(catalogue);
    if (!folder.empty()) url += "&path=" + PercentEncode(folder);
    if (start > 0) url += "&start=" + std::to_string(start);
    return url;
}

TFillText FillCataloguePage(std::string templateText, const std::vector<TCatalogue>& catalogues) {
    TFillText page(std::move(templateText));
    // The count is replaced before the row block is cut, so a CATALOGUE_COUNT inside the row
    // template is already replaced too.
    page.ReplaceEvery("CATALOGUE_COUNT", std::to_string(catalogues.size()));
    const TFillText rowTemplate = CutRowTemplate(page, kBeginRow, kEndRow);
    TFillText rows;
    for (const TCatalogue& catalogue : catalogues) rows.Append(buildRow(rowTemplate, catalogue));
    // With no catalogues, the block is replaced by nothing.
    page.ReplaceEveryMarked(kBeginRow, rows);
    return page;
}

std::string CatalogueListJson(const std::vector<TCatalogue>& catalogues) {
    JsonWriter json;
    json.beginObject();
    json.field("count", catalogues.size());
    json.key("catalogues").beginArray();
    for (const TCatalogue& catalogue : catalogues) {
        const TIndexInfo& info = catalogue.info;
        json.beginObject()
            .field("catalogue", catalogue.directory)
            .field("name", catalogue.ShownName())
            .field("indexName", info.IndexName)
            .field("mediumLabel", info.MediumLabel)
            .field("mediumType", info.MediumType)
            .field("description", info.Description)
            .field("files", info.FilesCount)
            .field("totalKiB", info.TotalFileSize)
            .field("volumeKiB", info.VolumeSize)
            .field("volumeFreeKiB", info.VolumeFree);
        const std::string scanned = isoDateTime(info.CreateDate);
        // The "scanned" key is always written, as null when the date is unknown, so readers need
        // not test whether it exists.
        if (scanned.empty()) {
            json.key("scanned").null();
        } else {
            json.field("scanned", scanned);
        }
        // This is the same link as the page's URL_BROWSE, without HTML escaping.
        json.field("browse", BrowseUrl(catalogue.directory, ""));
        json.endObject();
    }
    json.endArray();
    json.endObject();
    return json.take();
}
