/*
 * Runs one gateway search for the request fields of TSimpleFinder and renders its hits as an HTML
 * result page or as JSON. BuildResultPage and BuildResultJson both call search first. It resets
 * StartTime, Refused and Cut, picks the known catalogues and composes the engine query. It may
 * refuse that query over MAX_QUERY_WORDS; otherwise it runs the broadening search through
 * runSearch into a TSearchRun. A cancelled search yields an empty page or string; otherwise the
 * hits go to the HTML or JSON filler, with callbacks for page URLs, links and extracts, and
 * fillPage writes the corrected start back into StartItem.
 */
#include "search/TSimpleFinder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "indexfiles/FileRead.h"
#include "query/ProblemLog.h"
#include "query/TIndexerFinder.h"
#include "search/CatalogueChoice.h"
#include "search/HitLink.h"
#include "search/PageNumbers.h"
#include "search/PageText.h"
#include "search/QueryBounds.h"
#include "search/ResultPage.h"
#include "search/SearchJson.h"
#include "search/SearchLevels.h"
#include "text/PathText.h"

namespace {

constexpr char kResultTemplateName[] = "Result.html";
// The result template's word for the catalogue checkboxes of the form.
constexpr std::string_view kCatalogueChoice = "CATALOGUE_CHOICE";

// Why a template read as empty: the open's error, or what the file is.
std::string templateProblem(const std::string& path) {
    // Runs only after the template read back as empty. It reopens the file to tell an open failure
    // (the errno text) from a non-regular file, a zero-length file, or one that has content yet
    // read as empty.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular) return "not a regular file";
    return st.st_size == 0 ? "empty" : "unreadable";
}

}  // namespace

TSimpleFinder::TSimpleFinder(const TGatewaySettings& settings) : settings_(settings) {}

std::string TSimpleFinder::indexRoot() const {
    // INDEX_DIR with the trailing separator AddTrailingBackslash adds; the catalogue choice and
    // the search both use this root.
    return AddTrailingBackslash(settings_.INDEX_DIR);
}

TFillText TSimpleFinder::BuildResultPage() {
    TSearchRun run;
    // A cancelled search gives an empty TFillText, while a refused query still gets a page
    // carrying its notice.
    if (!search(run)) return {};
    return fillPage(run);
}

std::string TSimpleFinder::BuildResultJson(std::int64_t count) {
    TSearchRun run;
    if (!search(run)) return {};
    const THitList& hits = run.result.hits;
    TSearchJsonInput input;
    input.queryText = QueryText;
    input.startItem = StartItem;
    input.count = count;
    // A negative MaxListed counts as 0 for the full flag, as it does for the hit limit in
    // runSearch.
    input.maxListed = std::max<std::int32_t>(MaxListed, 0);
    input.candidateTotal = run.result.candidateTotal;
    input.cut = Cut;
    input.startTime = StartTime;
    input.cdromDriveLetter = settings_.CdromDriveLetter;
    input.sort = Sort;
    input.catalogues = run.catalogues;
    input.notice = std::move(run.notice);
    input.order = HitOrder(hits, Sort);
    input.link = [this](const TSearchHit& hit) {
        // The link of the whole stored path, made absolute with ROOT_URL when HitLinkTarget gives
        // a relative one.
        return GatewayLink(linkTarget(hit, hit.path, true), settings_.ROOT_URL);
    };
    const THighlightTerms terms = highlightTerms(run.mode);
    THitExtracts extracts(*run.result.indexes);
    // terms and extracts are captured by reference; input and its callback are locals that do not
    // outlive them.
    input.extract = [this, &terms, &extracts](const TSearchHit& hit) {
        const std::string prepared = prepareExtract(extracts, terms, hit);
        return PlainExtract(prepared, HighlightSpans(prepared, terms));
    };
    return SearchResultJson(hits, input);
}

bool TSimpleFinder::search(TSearchRun& run) {
    // Reset on every run, so SEARCH_TIME and the JSON seconds count from here and no earlier
    // Refused or Cut carries over.
    StartTime = std::chrono::steady_clock::now();
    Refused = false;
    Cut = false;
    TCatalogueChoice choice = ChooseCatalogues(indexRoot(), Catalogues);
    run.catalogues = std::move(choice.known);
    // searched_ keeps the known catalogues, so PageUrl links only to those and not to unknown
    // names from the request.
    searched_ = run.catalogues;
    std::string& notice = run.notice;
    notice = UnknownCataloguesNotice(choice.unknown);
    // Notices are joined with one space, so an unknown-catalogue notice followed by a cut notice
    // reads as one text.
    const auto addNotice = [&notice](const std::string& more) {
        if (!notice.empty()) notice += ' ';
        notice += more;
    };
    const std::string query = ComposeEngineQuery(QueryText, ExtensionText);
    // A MAX_QUERY_WORDS of 0 or less turns the limit off; words are counted on the composed query,
    // not on QueryText alone.
    if (settings_.MAX_QUERY_WORDS > 0) {
        const std::size_t words = CountQueryWords(query);
        if (words > static_cast<std::size_t>(settings_.MAX_QUERY_WORDS)) {
            Refused = true;
            // Every refusal is logged, as every query is.
            ReportProblem("query words",
                          "Search: Query refused: " + std::to_string(words) +
                              " words, more than MAX_QUERY_WORDS (" +
                              std::to_string(settings_.MAX_QUERY_WORDS) + ")",
                          std::chrono::seconds(0));
            addNotice(TooManyWordsNotice(words, settings_.MAX_QUERY_WORDS));
            // A refusal returns true without searching, so the caller still builds a page or
            // answer with the notice.
            return true;
        }
    }
    runSearch(query, run);
    // A cancelled control returns false and the result is discarded.
    if (Control.Cancelled()) return false;
    Cut = run.result.stopped;
    if (Cut) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::steady_clock::now() - StartTime);
        // The elapsed time in the notice is whole seconds since StartTime.
        addNotice(SearchCutNotice(elapsed.count()));
    }
    return true;
}

void TSimpleFinder::runSearch(const std::string& query, TSearchRun& run) const {
    TSearchOptions options;
    options.indexRoot = indexRoot();
    // A negative MaxListed becomes a hit limit of 0.
    options.hitLimit = std::max<std::int32_t>(MaxListed, 0);
    options.caseSensitive = CaseSensitive;
    options.kinds = {SearchFileName, SearchFileContent, SearchDir};
    options.onlyIndexes = run.catalogues;
    options.control = Control;
    options.indexCache = settings_.IndexCache.lock();
    run.mode = SearchWithBroadening(
        SearchLevelModes(settings_.SEARCH_LEVEL), settings_.SEARCH_LEVEL_AUTO > 0,
        [&](const TSearchLevel& mode) {
            options.prefixMatch = mode.prefixMatch;
            options.totalSearch = mode.totalSearch;
            // Each step builds a fresh TIndexerFinder and overwrites run.result, so run.result
            // holds the hits of the search whose mode SearchWithBroadening returns.
            run.result = TIndexerFinder(options).Search(query);
            return run.result.hits.Count();
        },
        [&] { return run.result.stopped; });
}

TFillText TSimpleFinder::fillPage(TSearchRun& run) {
    const std::string templateFile = AddTrailingBackslash(settings_.HTML_DIR) + kResultTemplateName;
    std::string page;
    LoadFileToString(templateFile, page);
    // LoadFileToString failures show only as an empty string, so an empty template and an
    // unreadable one are both reported and both give an empty page.
    if (page.empty()) {
        ReportProblem("template:" + templateFile, "Search: Can't read template: " + templateFile +
                                                      " (" + templateProblem(templateFile) + ")");
        return {};
    }

    const THitList& hits = run.result.hits;
    TResultPageInput input;
    input.queryText = QueryText;
    input.startItem = StartItem;
    input.displayCount = settings_.DISPLAY_COUNT;
    input.maxListed = std::max<std::int32_t>(MaxListed, 0);
    input.candidateTotal = run.result.candidateTotal;
    input.startTime = StartTime;
    input.cdromDriveLetter = settings_.CdromDriveLetter;
    input.useBlank = settings_.USE_BLANK;
    input.notice = std::move(run.notice);
    input.pageUrl = [this](std::int64_t start) { return PageUrl(start); };
    input.linkTarget = [this](const TSearchHit& hit, std::string_view path, bool whole) {
        return linkTarget(hit, path, whole);
    };
    input.order = HitOrder(hits, Sort);
    // Extracts come from the index directories as the search read them, even when
    // a rescan has replaced one since.
    const THighlightTerms terms = highlightTerms(run.mode);
    THitExtracts extracts(*run.result.indexes);
    input.extract = [this, &terms, &extracts](const TSearchHit& hit) {
        const std::string extract = prepareExtract(extracts, terms, hit);
        // A nonzero BoldContent highlights the terms with HighlightWords; zero leaves the prepared
        // extract as it is.
        return BoldContent != 0 ? HighlightWords(extract, terms) : extract;
    };
    TResultPage filled = FillResultPage(std::move(page), hits, input);
    // The corrected start goes back into StartItem, so later reads see the start the page shows.
    StartItem = filled.startItem;
    // The catalogue checkboxes are built only when the filled page still holds the word, and the
    // index cache is locked only then.
    if (filled.text.Contains(kCatalogueChoice)) {
        filled.text.ReplaceEvery(
            kCatalogueChoice,
            CatalogueChoiceFields(indexRoot(), run.catalogues, settings_.IndexCache.lock().get()));
    }
    return std::move(filled.text);
}

std::string TSimpleFinder::linkTarget(const TSearchHit& hit, std::string_view path,
                                      bool whole) const {
    // A whole-path link carries the hit's document number; a link to a cut path passes -1.
    const std::int64_t document = whole ? std::int64_t{hit.document} : -1;
    return HitLinkTarget(settings_, hit.source->dirName, document, path);
}

THighlightTerms TSimpleFinder::highlightTerms(const TSearchLevel& mode) const {
    // Highlights follow the matching of the search whose hits stand.
    return HighlightTermsOf(QueryText, CaseSensitive, mode);
}

std::string TSimpleFinder::prepareExtract(THitExtracts& extracts, const THighlightTerms& terms,
                                          const TSearchHit& hit) const {
    const std::string raw = extracts.Fetch(hit);
    // A nonzero EXTRACT_CONTEXT prepares the extract around the highlight terms, while zero
    // prepares it without them; both are bounded by MAX_CONTENT_LENGTH.
    return settings_.EXTRACT_CONTEXT != 0
               ? PrepareExtractAround(raw, settings_.MAX_CONTENT_LENGTH, terms)
               : PrepareExtract(raw, settings_.MAX_CONTENT_LENGTH);
}

std::string TSimpleFinder::PageUrl(std::int64_t start) const {
    // Each flag appears only when on, as name=checked; sort is added only when it is not
    // Relevance, and startitem always comes last.
    std::string url = "Result.html?querytext=" + PercentEncode(QueryText);
    url += "&extension=" + PercentEncode(ExtensionText);
    const auto flag = [&url](bool on, const char* name) {
        if (on) url += std::string("&") + name + "=checked";
    };
    flag(CaseSensitive, "casesensitive");
    flag(SearchDir, "searchdir");
    flag(SearchFileName, "searchfilename");
    flag(SearchFileContent, "searchfilecontent");
    // When searched_ holds no value, as before any search, the requested Catalogues are used.
    for (const std::string& name : searched_ ? *searched_ : Catalogues) {
        url += "&catalogue=" + PercentEncode(name);
    }
    if (Sort != THitSort::Relevance) url += "&sort=" + std::string(HitSortName(Sort));
    url += "&startitem=" + std::to_string(start);
    return url;
}
