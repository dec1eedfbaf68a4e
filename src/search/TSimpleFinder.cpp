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
#include "search/CatalogueChoice.h"
#include "search/ContentExtract.h"
#include "search/HitLink.h"
#include "search/PageNumbers.h"
#include "search/PageText.h"
#include "search/QueryBounds.h"
#include "search/ResultPage.h"
#include "search/SearchJson.h"
#include "search/SearchLevels.h"
#include "shell/ProgramPaths.h"

namespace {

constexpr char kResultTemplateName[] = "Result.html";
// The result template's word for the catalogue checkboxes of the form.
constexpr std::string_view kCatalogueChoice = "CATALOGUE_CHOICE";
// Bytes of a document number in the index files.
constexpr int kKeyWidth = 3;

// Why a template read as empty: the open's error, or what the file is.
std::string templateProblem(const std::string& path) {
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

void TSimpleFinder::Prepare() {
    Finder = std::make_unique<TIndexerFinder>();
    IndexRoot = AddTrailingBackslash(settings_.INDEX_DIR);
    TemplateFile = AddTrailingBackslash(settings_.HTML_DIR) + kResultTemplateName;
    Finder->HitLimit = std::max<std::int32_t>(MaxListed, 0);
    Finder->SetIndexRoot(IndexRoot, kKeyWidth);
    Finder->CaseSensitive = CaseSensitive;
    Finder->PrefixMatch = true;
    Finder->TotalSearch = false;
    Finder->FindFileNames = SearchFileName;
    Finder->FindContent = SearchFileContent;
    Finder->FindDirectories = SearchDir;
    TCatalogueChoice choice = ChooseCatalogues(IndexRoot, Catalogues);
    Finder->OnlyIndexes = std::move(choice.known);
    UnknownCatalogues = std::move(choice.unknown);
    Hits = std::make_unique<THitList>();
}

TFillText TSimpleFinder::BuildResultPage() {
    if (!Finder || !Hits) throw std::logic_error("BuildResultPage before Prepare");
    std::string notice;
    if (!search(notice)) return {};
    return fillPage(std::move(notice));
}

std::string TSimpleFinder::BuildResultJson(std::int64_t count) {
    if (!Finder || !Hits) throw std::logic_error("BuildResultJson before Prepare");
    std::string notice;
    if (!search(notice)) return {};
    TSearchJsonInput input;
    input.queryText = QueryText;
    input.startItem = StartItem;
    input.count = count;
    input.maxListed = std::max<std::int32_t>(MaxListed, 0);
    input.candidateTotal = Finder->CandidateTotal;
    input.cut = Cut;
    input.startTime = StartTime;
    input.cdromDriveLetter = settings_.CdromDriveLetter;
    input.sort = Sort;
    input.catalogues = Finder->OnlyIndexes;
    input.notice = std::move(notice);
    input.order = HitOrder(*Hits, Sort);
    input.link = [this](const THitFields& hit) {
        return GatewayLink(linkTarget(hit, hit.Field(kHitPath), true), settings_.ROOT_URL);
    };
    const THighlightTerms terms = highlightTerms();
    input.extract = [this, &terms, indexes = Finder->HitIndexes()](const THitFields& hit) {
        const std::string prepared = prepareExtract(*indexes, terms, hit);
        return PlainExtract(prepared, HighlightSpans(prepared, terms));
    };
    return SearchResultJson(*Hits, input);
}

bool TSimpleFinder::search(std::string& notice) {
    StartTime = std::chrono::steady_clock::now();
    Refused = false;
    Cut = false;
    notice = UnknownCataloguesNotice(UnknownCatalogues);
    const auto addNotice = [&notice](const std::string& more) {
        if (!notice.empty()) notice += ' ';
        notice += more;
    };
    const std::string query = ComposeEngineQuery(QueryText, ExtensionText);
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
            return true;
        }
    }
    runSearch(query);
    if (Control.Cancelled()) return false;
    Cut = Finder->Stopped;
    if (Cut) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::steady_clock::now() - StartTime);
        addNotice(SearchCutNotice(elapsed.count()));
    }
    return true;
}

void TSimpleFinder::runSearch(const std::string& query) {
    Finder->Control = Control;
    SearchWithBroadening(
        SearchLevelModes(settings_.SEARCH_LEVEL), settings_.SEARCH_LEVEL_AUTO > 0,
        [&](const TSearchLevel& mode) {
            Finder->PrefixMatch = mode.prefixMatch;
            Finder->TotalSearch = mode.totalSearch;
            Hits->Clear();
            Finder->Search(query, *Hits);
            return Hits->Count();
        },
        [&] { return Finder->Stopped; });
}

TFillText TSimpleFinder::fillPage(std::string notice) {
    std::string page;
    LoadFileToString(TemplateFile, page);
    if (page.empty()) {
        ReportProblem("template:" + TemplateFile, "Search: Can't read template: " + TemplateFile +
                                                      " (" + templateProblem(TemplateFile) + ")");
        return {};
    }

    TResultPageInput input;
    input.queryText = QueryText;
    input.startItem = StartItem;
    input.displayCount = settings_.DISPLAY_COUNT;
    input.maxListed = std::max<std::int32_t>(MaxListed, 0);
    input.candidateTotal = Finder->CandidateTotal;
    input.startTime = StartTime;
    input.cdromDriveLetter = settings_.CdromDriveLetter;
    input.useBlank = settings_.USE_BLANK;
    input.notice = std::move(notice);
    input.pageUrl = [this](std::int64_t start) { return PageUrl(start); };
    input.linkTarget = [this](const THitFields& hit, std::string_view path, bool whole) {
        return linkTarget(hit, path, whole);
    };
    input.order = HitOrder(*Hits, Sort);
    // Extracts come from the index directories as the search read them, even when
    // a rescan has replaced one since.
    const THighlightTerms terms = highlightTerms();
    input.extract = [this, &terms, indexes = Finder->HitIndexes()](const THitFields& hit) {
        const std::string extract = prepareExtract(*indexes, terms, hit);
        return BoldContent != 0 ? HighlightWords(extract, terms) : extract;
    };
    TResultPage filled = FillResultPage(std::move(page), *Hits, input);
    StartItem = filled.startItem;
    if (filled.text.Contains(kCatalogueChoice)) {
        filled.text.ReplaceEvery(kCatalogueChoice,
                                 CatalogueChoiceFields(IndexRoot, Finder->OnlyIndexes));
    }
    return std::move(filled.text);
}

std::string TSimpleFinder::linkTarget(const THitFields& hit, std::string_view path,
                                      bool whole) const {
    const auto number = ParseDecimal(hit.Field(kHitDocument));
    const std::int64_t document = whole && number && *number > 0 ? *number - 1 : -1;
    return HitLinkTarget(settings_, hit.Field(kHitIndexDir), document, path);
}

THighlightTerms TSimpleFinder::highlightTerms() const {
    // Highlights follow the matching of the search whose hits stand (broadening
    // leaves its mode in the engine).
    return HighlightTermsOf(QueryText, CaseSensitive, {Finder->PrefixMatch, Finder->TotalSearch});
}

std::string TSimpleFinder::prepareExtract(const THitIndexes& indexes, const THighlightTerms& terms,
                                          const THitFields& hit) const {
    const std::string raw = FetchExtract(indexes, hit);
    return settings_.EXTRACT_CONTEXT != 0
               ? PrepareExtractAround(raw, settings_.MAX_CONTENT_LENGTH, terms)
               : PrepareExtract(raw, settings_.MAX_CONTENT_LENGTH);
}

void TSimpleFinder::ReleaseSearch() {
    Finder.reset();
    Hits.reset();
}

std::string TSimpleFinder::PageUrl(std::int64_t start) const {
    std::string url = "Result.html?querytext=" + PercentEncode(QueryText);
    url += "&extension=" + PercentEncode(ExtensionText);
    const auto flag = [&url](bool on, const char* name) {
        if (on) url += std::string("&") + name + "=checked";
    };
    flag(CaseSensitive, "casesensitive");
    flag(SearchDir, "searchdir");
    flag(SearchFileName, "searchfilename");
    flag(SearchFileContent, "searchfilecontent");
    for (const std::string& name : Finder ? Finder->OnlyIndexes : Catalogues) {
        url += "&catalogue=" + PercentEncode(name);
    }
    if (Sort != THitSort::Relevance) url += "&sort=" + std::string(HitSortName(Sort));
    url += "&startitem=" + std::to_string(start);
    return url;
}
