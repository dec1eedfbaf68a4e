// Result pages over a synthetic catalogue of 10 indexes x 10,000 documents
// (written once under /tmp and reused): the whole page as the request thread asks
// for it, and the page split into its search and its fill (template handling and
// the extracts of the 20 shown rows), each timed per page. The fill is meant to
// stay under a tenth of the search.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/SyntheticCatalogue.h"
#include "indexfiles/FileRead.h"
#include "query/HitList.h"
#include "query/SearchLevel.h"
#include "query/TIndexerFinder.h"
#include "search/ContentExtract.h"
#include "search/ResultPage.h"
#include "search/TSimpleFinder.h"
#include "text/AsciiCase.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kIndexes = 10;
constexpr std::uint32_t kDocuments = 10000;
// The rows shown per page, each with an extract.
constexpr int kDisplayCount = 20;
// The hit limit passed to both the search and the page.
constexpr int kMaxListed = 1000;

// The cache directory; it is reused only when its "complete" marker exists.
const fs::path kRoot = "/tmp/gate-bench-pages-10x10000-s1";
const fs::path kHtmlDir = fs::path(__FILE__).parent_path() / ".." / "html";

// The most frequent word of the file and directory names (extensions left out):
// the Zipf vocabulary makes it frequent in the extracts too.
std::string commonWord(const fs::path& pathList) {
    // The list has one path per line. The most frequent word wins, and on a tie max_element keeps
    // the first, which is the smallest word in map order.
    std::ifstream in(pathList);
    std::map<std::string, std::size_t> counts;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t dot = line.rfind('.');
        // The tail is dropped only when no backslash follows the last dot: "docs\report.txt"
        // becomes "docs\report", but "a.b\c" is left whole.
        if (dot != std::string::npos && line.find('\\', dot) == std::string::npos) line.resize(dot);
        std::string word;
        // The appended space flushes the word at the end of the line.
        for (const char c : line + ' ') {
            if (AsciiIsLetter(c) || AsciiIsDigit(c)) {
                word += AsciiToLower(c);
            } else {
                // Only words of three or more characters that do not start with a digit are
                // counted.
                if (word.size() >= 3 && !AsciiIsDigit(word[0])) ++counts[word];
                word.clear();
            }
        }
    }
    // The exception leaves the static initializer, so the catalogue is not built and the benchmark
    // aborts.
    if (counts.empty()) throw std::runtime_error("no words in " + pathList.string());
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

struct TCatalogue {
    TGatewaySettings settings;
    std::string word;
};

// The marker is written only after the catalogue has been written, so an interrupted write leaves
// no marker, and the next run removes and rewrites the directory.
const TCatalogue& catalogue() {
    static const TCatalogue c = [] {
        const fs::path done = kRoot / "complete";
        if (!fs::exists(done)) {
            fs::remove_all(kRoot);
            fs::create_directories(kRoot / "index");
            // The paths stream is closed at the end of the if block, before commonWord reads the
            // file.
            std::ofstream paths(kRoot / "paths.txt");
            WriteSyntheticCatalogue(kRoot / "index", {kIndexes, kDocuments, 1}, &paths);
            std::ofstream(done) << "ok\n";
        }
        TCatalogue out;
        out.settings.INDEX_DIR = (kRoot / "index").string();
        out.settings.HTML_DIR = kHtmlDir.string();
        out.settings.DISPLAY_COUNT = kDisplayCount;
        // SearchLevelModes maps the same level in BM_SearchAndFill, so both benchmarks search
        // alike.
        out.settings.SEARCH_LEVEL = 2;
        out.settings.USE_BLANK = true;
        out.settings.MAX_CONTENT_LENGTH = 500;
        out.word = commonWord(kRoot / "paths.txt");
        return out;
    }();
    return c;
}

// Milliseconds of CPU time the calling thread has used: on a shared machine the
// parts' CPU times compare more steadily than their wall-clock times.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Seconds and nanoseconds are both converted to milliseconds.
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Taken by value because it sorts. For an even count it returns the upper middle element; for none
// it returns 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The page as the gateway builds it.
void BM_WholePage(benchmark::State& state) {
    const TCatalogue& c = catalogue();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A new finder is built for each page, as for a request.
        TSimpleFinder finder(c.settings);
        finder.QueryText = c.word;
        finder.MaxListed = kMaxListed;
        finder.BoldContent = 1;
        const std::string page = finder.BuildResultPage().Text();
        if (page.empty()) state.SkipWithError("no page (template missing?)");
        bytes = page.size();
    }
    state.counters["page_bytes"] = static_cast<double>(bytes);
    state.SetLabel("query '" + c.word + "'");
}
// Five repetitions, with only mean, median and deviation reported.
BENCHMARK(BM_WholePage)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same page in its two parts, each timed per page: the search, and the fill
// of the template with the 20 rows and their extracts.
void BM_SearchAndFill(benchmark::State& state) {
    const TCatalogue& c = catalogue();
    std::string pageTemplate;
    // The template is loaded once, outside the timed loop.
    LoadFileToString((kHtmlDir / "Result.html").string(), pageTemplate);
    if (pageTemplate.empty()) {
        state.SkipWithError("html/Result.html not found");
        return;
    }
    const std::string indexRoot = c.settings.INDEX_DIR + "/";
    std::vector<double> searchMs;
    std::vector<double> fillMs;
    std::vector<double> extractMs;
    std::vector<double> templateMs;
    std::vector<double> searchCpuMs;
    std::vector<double> fillCpuMs;
    std::size_t hitCount = 0;
    for (auto _ : state) {
        // Both clocks are read at the start. Thread CPU time is kept apart from wall-clock time,
        // so time spent waiting shows only in the wall-clock figures.
        const double cpuStart = threadCpuMs();
        const Clock::time_point start = Clock::now();
        TSearchOptions options;
        options.indexRoot = indexRoot;
        options.hitLimit = kMaxListed;
        options.caseSensitive = false;
        const TSearchLevel level = SearchLevelModes(c.settings.SEARCH_LEVEL);
        options.prefixMatch = level.prefixMatch;
        options.totalSearch = level.totalSearch;
        const TSearchResult found = TIndexerFinder(options).Search(c.word);
        const THitList& hits = found.hits;
        const Clock::time_point searched = Clock::now();
        const double cpuSearched = threadCpuMs();

        TResultPageInput input;
        input.queryText = c.word;
        input.displayCount = kDisplayCount;
        input.maxListed = kMaxListed;
        input.candidateTotal = found.candidateTotal;
        input.startTime = start;
        input.useBlank = true;
        input.pageUrl = [](std::int64_t s) { return "Result.html?startitem=" + std::to_string(s); };
        // The extract callback adds to this total for each row FillResultPage asks for. It is
        // captured by reference, so it must live until the fill returns.
        Clock::duration inExtracts{};
        // Extracts are read from the indexes the search opened.
        THitExtracts extracts(*found.indexes);
        input.extract = [&](const TSearchHit& hit) {
            const Clock::time_point from = Clock::now();
            std::string extract = HighlightWords(
                PrepareExtract(extracts.Fetch(hit), c.settings.MAX_CONTENT_LENGTH), c.word);
            inExtracts += Clock::now() - from;
            return extract;
        };
        const TResultPage page = FillResultPage(pageTemplate, hits, input);
        // Keeps the filled page from being optimised away.
        benchmark::DoNotOptimize(page.text.Text().data());
        const Clock::time_point filled = Clock::now();
        searchCpuMs.push_back(cpuSearched - cpuStart);
        fillCpuMs.push_back(threadCpuMs() - cpuSearched);

        searchMs.push_back(std::chrono::duration<double, std::milli>(searched - start).count());
        fillMs.push_back(std::chrono::duration<double, std::milli>(filled - searched).count());
        extractMs.push_back(std::chrono::duration<double, std::milli>(inExtracts).count());
        // Template time is what remains of the fill after the extracts: for a fill of 3 ms with 2
        // ms in extracts, it is 1 ms.
        templateMs.push_back(
            std::chrono::duration<double, std::milli>(filled - searched - inExtracts).count());
        hitCount = hits.Count();
    }
    // With 41 samples the median is the 21st after sorting.
    const double search = median(searchMs);
    const double fill = median(fillMs);
    state.counters["hits"] = static_cast<double>(hitCount);
    state.counters["search_ms"] = search;
    state.counters["fill_ms"] = fill;
    state.counters["template_ms"] = median(templateMs);
    state.counters["extracts_ms"] = median(extractMs);
    // Guards against division by zero when the search time rounds to 0.
    state.counters["fill_pct_of_search"] = search > 0 ? 100 * fill / search : 0;
    const double searchCpu = median(searchCpuMs);
    state.counters["search_cpu_ms"] = searchCpu;
    state.counters["fill_cpu_ms"] = median(fillCpuMs);
    state.counters["fill_cpu_pct"] = searchCpu > 0 ? 100 * median(fillCpuMs) / searchCpu : 0;
    state.SetLabel("medians per page, query '" + c.word + "'");
}
// A fixed odd number of pages gives an exact middle sample for each median.
BENCHMARK(BM_SearchAndFill)->Unit(benchmark::kMillisecond)->Iterations(41);

}  // namespace

BENCHMARK_MAIN();
