#include "search/TSimpleFinder.h"

#include <algorithm>
#include <stdexcept>

#include "indexfiles/FileRead.h"
#include "search/ContentExtract.h"
#include "search/PageText.h"
#include "search/ResultPage.h"
#include "search/SearchLevels.h"
#include "shell/ProgramPaths.h"

namespace {

constexpr char kResultTemplateName[] = "Result.html";
// Bytes of a document number in the index files.
constexpr int kKeyWidth = 3;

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
    Hits = std::make_unique<THitList>();
}

std::string TSimpleFinder::BuildResultPage() {
    if (!Finder || !Hits) throw std::logic_error("BuildResultPage before Prepare");
    StartTime = std::chrono::steady_clock::now();
    runSearch();
    return fillPage();
}

void TSimpleFinder::runSearch() {
    const std::string query = ComposeEngineQuery(QueryText, ExtensionText);
    SearchWithBroadening(SearchLevelModes(settings_.SEARCH_LEVEL), settings_.SEARCH_LEVEL_AUTO > 0,
                         [&](const TSearchLevel& mode) {
                             Finder->PrefixMatch = mode.prefixMatch;
                             Finder->TotalSearch = mode.totalSearch;
                             Hits->Clear();
                             Finder->Search(query, *Hits);
                             return Hits->Count();
                         });
}

std::string TSimpleFinder::fillPage() {
    std::string page;
    LoadFileToString(TemplateFile, page);
    if (page.empty()) return {};

    TResultPageInput input;
    input.queryText = QueryText;
    input.startItem = StartItem;
    input.displayCount = settings_.DISPLAY_COUNT;
    input.maxListed = std::max<std::int32_t>(MaxListed, 0);
    input.candidateTotal = Finder->CandidateTotal;
    input.startTime = StartTime;
    input.cdromDriveLetter = settings_.CdromDriveLetter;
    input.useBlank = settings_.USE_BLANK;
    input.pageUrl = [this](std::int64_t start) { return PageUrl(start); };
    input.extract = [this](const THitFields& hit) {
        std::string extract =
            PrepareExtract(FetchExtract(IndexRoot, hit), settings_.MAX_CONTENT_LENGTH);
        return BoldContent != 0 ? HighlightWords(extract, QueryText) : extract;
    };
    TResultPage filled = FillResultPage(std::move(page), *Hits, input);
    StartItem = filled.startItem;
    return std::move(filled.text);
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
    url += "&startitem=" + std::to_string(start);
    return url;
}
