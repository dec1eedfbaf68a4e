/*
 * Fills a result template for one page of hits. FillResultPage works on one TFillText in a fixed
 * order. It keeps or drops the previous and next blocks, writes the total and the query, cuts the
 * row template out with takeRowTemplate and moves the start back onto the list. It then inserts
 * the hidden startitem field, the counters and the search time, and finally replaces BEGIN_FILE
 * with the notice paragraph, if any, and one buildRow copy per shown hit. Start and end arithmetic
 * goes through saturatingAdd and saturatingSub, so a huge requested start or count cannot wrap.
 */
#include "search/ResultPage.h"

#include <algorithm>
#include <limits>

#include "indexfiles/AbbreviateText.h"
#include "search/HitPaths.h"
#include "search/PageNumbers.h"
#include "search/PageText.h"
#include "search/TemplateBlocks.h"

namespace {

constexpr std::string_view kBeginPrev = "BEGIN_PREV";
constexpr std::string_view kEndPrev = "END_PREV";
constexpr std::string_view kBeginNext = "BEGIN_NEXT";
constexpr std::string_view kEndNext = "END_NEXT";
constexpr std::string_view kBeginFile = "BEGIN_FILE";
constexpr std::string_view kEndFile = "END_FILE";
constexpr std::string_view kInputTag = "<input type=\"";
constexpr std::string_view kEmptyCell = "&nbsp;";
constexpr std::string_view kNotice = "SEARCH_NOTICE";

// Clamps instead of wrapping: with a = INT64_MAX and b = 20 the result is INT64_MAX, so a start
// near the limit still compares as past the end of the list.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
}

// Clamps the other way: a = INT64_MIN and b = 1 gives INT64_MIN, and a negative b that overflows
// gives INT64_MAX.
std::int64_t saturatingSub(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference)) return difference;
    return b > 0 ? std::numeric_limits<std::int64_t>::min()
                 : std::numeric_limits<std::int64_t>::max();
}

// A page block shown: its markers go, its link is filled.
void showBlock(TFillText& page, std::string_view begin, std::string_view end,
               std::string_view urlWord, const std::string& url) {
    // Only the marker words are removed and the text between them stays; URL_PREV or URL_NEXT then
    // gets the url, which is empty when no pageUrl callback was given.
    page.ReplaceEvery(begin, "");
    page.ReplaceEvery(end, "");
    page.ReplaceEvery(urlWord, url);
}

// Cuts the row template out of the page: the text between the first BEGIN_FILE
// and the first END_FILE after it. BEGIN_FILE stays as the place of the rows.
TFillText takeRowTemplate(TFillText& page) {
    TFillText row;
    const std::size_t begin = page.Find(kBeginFile);
    if (begin != std::string::npos) {
        const std::size_t from = begin + kBeginFile.size();
        const std::size_t end = page.Find(kEndFile, from);
        // With no END_FILE after BEGIN_FILE the row template stays empty and nothing is cut, so
        // BEGIN_FILE later receives only the notice and empty rows.
        if (end != std::string::npos) {
            row = page.Slice(from, end - from);
            page.Erase(from, end - from);
        }
    }
    // Any END_FILE left over, including one before BEGIN_FILE, is removed so it never shows in the
    // page.
    page.ReplaceEvery(kEndFile, "");
    return row;
}

// An empty date or index name becomes a non-breaking space, so a table cell does not collapse.
std::string orEmptyCell(const std::string& value) {
    return value.empty() ? std::string(kEmptyCell) : HtmlEscape(value);
}

TFillText buildRow(const TFillText& rowTemplate, const THitList& hits, std::int64_t i,
                   const TResultPageInput& input) {
    const auto at = static_cast<std::size_t>(i);
    // Row i shows hit order[i] when order covers it, else hit i; order {2, 0, 1} makes the first
    // row show the third hit.
    const TSearchHit& hit = hits[at < input.order.size() ? input.order[at] : at];
    TFillText row = rowTemplate;
    row.ReplaceEvery("FILE_NUMBER", std::to_string(i + 1));

    const std::string& stored = hit.path;
    const std::string display = DisplayPath(stored, input.cdromDriveLetter);
    const std::string cut = CutDisplayPath(display);
    const std::string abbreviated = AbbreviateText(display);
    const auto linkTarget = [&](std::string_view path, bool whole) {
        return input.linkTarget ? input.linkTarget(hit, path, whole)
                                : "file:" + PercentEncodePath(path);
    };
    std::string longTarget;
    // FILE_NAME_LONG_LINK is replaced before FILE_NAME_LONG, and FILE_NAME_SHORT_LINK before
    // FILE_NAME_SHORT, because each shorter word begins the longer one; the other order would
    // leave _LINK in the page. A target is only computed when its word is present.
    if (row.Contains("FILE_NAME_LONG_LINK")) {
        longTarget = linkTarget(stored, true);
        row.ReplaceEvery("FILE_NAME_LONG_LINK", HrefLink(longTarget, cut, input.useBlank));
    }
    if (row.Contains("FILE_NAME_SHORT_LINK")) {
        // A cut display path links to that cut path with whole false; otherwise the short link
        // reuses the long target when it was already computed.
        const std::string shortTarget =
            cut != stored ? linkTarget(cut, false)
                          : (longTarget.empty() ? linkTarget(stored, true) : longTarget);
        row.ReplaceEvery("FILE_NAME_SHORT_LINK",
                         HrefLink(shortTarget, abbreviated, input.useBlank));
    }
    row.ReplaceEvery("FILE_NAME_LONG", HtmlEscape(display));
    row.ReplaceEvery("FILE_DIR", HtmlEscape(DisplayDirectory(cut)));
    row.ReplaceEvery("FILE_NAME_SHORT", HtmlEscape(abbreviated));

    // Ranks 0..99 are content matches, shown as a relevance of 100 - rank.
    std::string relevance;
    int imageWidth = 0;
    if (hit.rank == kFileNameRank) {
        relevance = "file";
    } else if (hit.rank == kDirectoryNameRank) {
        relevance = "dir";
    } else {
        // Rank 0 gives 100% and a bar width of 100, and rank 37 gives 63% and 63; file and folder
        // name hits keep width 0.
        imageWidth = 100 - hit.rank;
        relevance = std::to_string(imageWidth) + "%";
    }
    row.ReplaceEvery("FILE_REL", relevance);
    row.ReplaceEvery("IMAGE_WIDTH", std::to_string(imageWidth));

    row.ReplaceEvery("FILE_SIZE", GroupDigits(hit.size));
    row.ReplaceEvery("FILE_DATE", orEmptyCell(HitDateText(hit)));
    row.ReplaceEvery("INDEX_NAME", orEmptyCell(hit.source->indexName));

    if (row.Contains("FILE_CONTENT")) {
        // The extract goes in as the callback returns it, without HtmlEscape, and is requested
        // only when the row has FILE_CONTENT.
        row.ReplaceEvery("FILE_CONTENT", input.extract ? input.extract(hit) : std::string());
    }
    return row;
}

}  // namespace

TResultPage FillResultPage(std::string templateText, const THitList& hits,
                           const TResultPageInput& input) {
    TFillText page(std::move(templateText));
    const auto n = static_cast<std::int64_t>(hits.Count());
    const std::int64_t d = input.displayCount;
    const std::int64_t s = input.startItem;
    const auto url = [&](std::int64_t start) {
        return input.pageUrl ? input.pageUrl(start) : std::string();
    };

    // Both blocks are decided from the requested start, before it is corrected.
    if (s > 0) {
        // The previous page starts d hits earlier and may be negative: s = 5 and d = 20 give
        // url(-15).
        showBlock(page, kBeginPrev, kEndPrev, "URL_PREV", url(saturatingSub(s, d)));
    } else {
        DropBlocks(page, kBeginPrev, kEndPrev);
    }
    // With n = 45 and d = 20, s = 20 keeps the next block (40 < 45) and s = 40 drops it (60 is not
    // below 45).
    if (saturatingAdd(s, d) < n) {
        showBlock(page, kBeginNext, kEndNext, "URL_NEXT", url(saturatingAdd(s, d)));
    } else {
        DropBlocks(page, kBeginNext, kEndNext);
    }

    std::string total = std::to_string(n);
    // A list exactly maxListed long counts as full: 500 listed out of 1200 candidates reads
    // 500/1200.
    if (n == input.maxListed) {
        // Appended piece by piece: gcc 12 warns falsely (-Wrestrict) on "/" + text here.
        total.push_back('/');
        total += std::to_string(input.candidateTotal);
    }
    page.ReplaceEvery("TOTAL_RESULT", total);
    page.ReplaceEvery("QUERY_TEXT", HtmlEscape(input.queryText));

    // Words replaced before this point (URL_PREV, URL_NEXT, TOTAL_RESULT, QUERY_TEXT) are already
    // filled inside the row template, while page words replaced after it are never filled in rows.
    const TFillText rowTemplate = takeRowTemplate(page);

    TResultPage result;
    std::int64_t first = std::max<std::int64_t>(s, 0);
    result.startItem = s;
    // A start past the list moves back to the last full page: n = 45, d = 20 and s = 60 give first
    // 25 and startItem 25. An empty list gives first 0 and last -1, so there are no rows and the
    // counters read 1 to 0.
    if (first > n - 1) {
        first = std::max<std::int64_t>(saturatingSub(n, d), 0);
        result.startItem = first;
    }
    // last is inclusive: first 40, d 20 and n 45 give min(59, 44) = 44.
    const std::int64_t last = std::min(saturatingSub(saturatingAdd(first, d), 1), n - 1);

    // The hidden field goes in one character before the first input, so that a
    // template whose first input follows a line break gets it before that break.
    if (const std::size_t at = page.Find(kInputTag); at != std::string::npos) {
        // The field carries the corrected startItem; a page with no input tag gets no field.
        page.Insert(at == 0 ? 0 : at - 1, "<input type=\"hidden\" name=\"startitem\" value=\"" +
                                              std::to_string(result.startItem) + "\">");
    }

    // The counters are 1-based: first 40 to last 44 reads 41 to 45.
    page.ReplaceEvery("COUNTER_START", std::to_string(saturatingAdd(first, 1)));
    page.ReplaceEvery("COUNTER_END", std::to_string(last + 1));
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - input.startTime);
    page.ReplaceEvery("SEARCH_TIME", FormatSearchTime(elapsed.count()));

    const std::string notice = HtmlEscape(input.notice);
    TFillText rows;
    // Without SEARCH_NOTICE in the template, a non-empty notice becomes a paragraph ahead of the
    // first row; when the word is present it is filled there even with an empty notice, which
    // removes the word.
    if (page.ReplaceEvery(kNotice, notice) == 0 && !notice.empty()) {
        rows = TFillText::Inserted("<p>" + notice + "</p>");
    }
    for (std::int64_t i = first; i <= last; ++i) rows.Append(buildRow(rowTemplate, hits, i, input));
    // BEGIN_FILE, left in place by takeRowTemplate, is where the notice and the rows go.
    page.ReplaceEveryMarked(kBeginFile, rows);

    result.text = std::move(page);
    return result;
}
