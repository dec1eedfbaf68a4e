// catalogue search [--level 0|1|2|3] [--case] [--limit N] [--kinds dfc] [--threads N]
//                  INDEX_ROOT QUERY...
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cinttypes>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "Command.h"
#include "indexfiles/IndexFileNames.h"
#include "query/HitList.h"
#include "query/ProblemLog.h"
#include "query/SearchLevel.h"
#include "query/TIndexerFinder.h"
#include "text/TerminalText.h"

namespace {

// Memory in bytes, 4 MiB, handed to the finder as hitMemory for every search.
constexpr std::size_t kHitMemory = 4 * 1024 * 1024;

// Accepts only a string that is wholly a decimal integer with an optional leading minus sign.
// "12x", "+5", " 5", "" and values outside int64 all give nullopt, because from_chars must succeed
// and also consume every byte.
std::optional<std::int64_t> ParseInteger(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The index root must be a directory. One that holds INDEX.IDX is an index
// directory itself, which a search does not look into: said, not refused.
int checkIndexRoot(const std::string& root) {
    // stat follows symbolic links, so a link that points to a directory passes the directory test.
    struct stat status {};
    if (::stat(root.c_str(), &status) != 0) {
        std::fprintf(stderr, "catalogue search: cannot open the index root %s: %s\n", root.c_str(),
                     std::strerror(errno));
        return kExitFailure;
    }
    if (!S_ISDIR(status.st_mode)) {
        std::fprintf(stderr, "catalogue search: the index root %s is not a directory\n",
                     root.c_str());
        return kExitFailure;
    }
    // Only the presence of the info file is tested, and the function returns kExitOk whether or
    // not the warning is printed.
    if (::access((root + "/" + kIndexInfoFileName).c_str(), F_OK) == 0)
        std::fprintf(stderr,
                     "catalogue search: warning: %s is an index directory; the index root is "
                     "the directory that holds index directories\n",
                     root.c_str());
    return kExitOk;
}

}  // namespace

// Options are read up to the first argument that does not start with "--". That argument is the
// root, and every later argument, option-like or not, is joined with single spaces into the query.
// So "--case root a --limit 5" searches for "a --limit 5". Bad arguments return UsageError's
// status, an unusable root returns kExitFailure, and a finished search returns kExitOk.
int RunSearchCommand(std::span<const std::string_view> args) {
    // Level 0..3 is checked below and mapped to prefix and total-search modes by SearchLevelModes.
    int level = 2;
    bool caseSensitive = false;
    std::int64_t limit = 1000;
    std::size_t threads = 0;
    TCandidateKinds kinds;
    std::optional<std::string> root;
    std::string query;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (root || !arg.starts_with("--")) {
            if (!root) {
                root = std::string(arg);
            } else {
                if (!query.empty()) query += ' ';
                query += arg;
            }
            continue;
        }
        if (arg == "--case") {
            caseSensitive = true;
            continue;
        }
        // Every option except --case takes the next argument as its value whatever it looks like.
        // So "--limit --case" reads "--case" as the limit and fails as a bad value.
        if (i + 1 >= args.size())
            return UsageError("option " + std::string(arg) + " needs a value");
        const std::string_view value = args[++i];
        const auto bad = [&] {
            return UsageError("bad value '" + std::string(value) + "' for " + std::string(arg));
        };
        if (arg == "--level") {
            const auto number = ParseInteger(value);
            if (!number || *number < 0 || *number > 3) return bad();
            level = static_cast<int>(*number);
        } else if (arg == "--limit") {
            const auto number = ParseInteger(value);
            // Zero is accepted and passed on as the hit limit unchanged.
            if (!number || *number < 0) return bad();
            limit = *number;
        } else if (arg == "--threads") {
            const auto number = ParseInteger(value);
            // Zero is accepted and passed to the finder as is; anything above 1024 is refused.
            if (!number || *number < 0 || *number > 1024) return bad();
            threads = static_cast<std::size_t>(*number);
        } else if (arg == "--kinds") {
            // Only the letters d, f and c are allowed, in any order and with repeats. An empty
            // value also passes and sets all three flags false. The braced order is f, c, d, so
            // "dc" yields {false, true, true}.
            if (value.find_first_not_of("dfc") != std::string_view::npos) return bad();
            kinds = {value.find('f') != std::string_view::npos,
                     value.find('c') != std::string_view::npos,
                     value.find('d') != std::string_view::npos};
        } else {
            return UsageError("unexpected argument '" + std::string(arg) + "'");
        }
    }
    // A query with no words, or only empty words, is a usage error even when the root was given.
    if (!root || query.empty()) return UsageError("search needs INDEX_ROOT and a query");
    if (const int status = checkIndexRoot(*root); status != kExitOk) return status;
    // The slash is added after the check, so the finder always receives the root with a trailing
    // slash: "/data/idx" becomes "/data/idx/".
    if (!root->ends_with('/')) *root += '/';

    // From here on the process runs under the environment's locale rather than the default "C"
    // locale.
    std::setlocale(LC_ALL, "");
    // An index that cannot be read is skipped; say so rather than show fewer hits
    // without a word.
    SetProblemSink([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    // The timing covers the search call only, not the printing of the hits.
    const auto start = std::chrono::steady_clock::now();
    TSearchOptions options;
    options.indexRoot = *root;
    options.hitLimit = limit;
    // A list of every hit of a large catalogue is sorted on disk rather than held.
    options.hitMemory = kHitMemory;
    options.caseSensitive = caseSensitive;
    const TSearchLevel modes = SearchLevelModes(level);
    options.prefixMatch = modes.prefixMatch;
    options.totalSearch = modes.totalSearch;
    options.kinds = kinds;
    options.threads = threads;
    TSearchResult result = TIndexerFinder(std::move(options)).Search(query);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    THitList& hits = result.hits;
    // Hit lines go to a pipe as they are, to a terminal made safe (file names
    // may hold control bytes).
    const bool terminal = ::isatty(STDOUT_FILENO) != 0;
    // The summary line reports EachLine's return value as the hit count.
    const std::size_t written = hits.EachLine([terminal](std::string_view line) {
        // safe owns the converted text, and line is repointed to it only on a terminal; safe
        // outlives the fwrite that uses it.
        const std::string safe = terminal ? TerminalSafe(line) : std::string();
        if (terminal) line = safe;
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    });
    // The summary goes to stdout after the hit lines, not to stderr, so a pipe receives it as its
    // last line.
    std::printf("%zu hits, %" PRId64 " candidates, %.6f s\n", written, result.candidateTotal,
                seconds);
    return kExitOk;
}
