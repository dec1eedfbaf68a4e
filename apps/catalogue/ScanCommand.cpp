// catalogue scan [options] SOURCE_DIR INDEX_ROOT/NAME | INDEX_ROOT/
#include <limits.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "Command.h"
#include "catalogue/MediumInfo.h"
#include "catalogue/Scan.h"
#include "catalogue/ScanProgress.h"
#include "indexfiles/ContentFile.h"
#include "indexfiles/IndexFileNames.h"
#include "text/TerminalText.h"

namespace {

// Upper bound for --archive-depth, matching the 1-to-8 range of the usage text.
constexpr std::uint64_t kMaxArchiveDepth = 8;
// Upper bound for --jobs, the number of document worker processes.
constexpr std::uint64_t kMaxExtractors = 64;

// Set only by the handler and read by the observer and after an interruption; 0 until a signal is
// caught, then the number of the last one.
volatile std::sig_atomic_t gSignal = 0;

extern "C" void onSignal(int signal) {
    gSignal = signal;
}

// SIGINT and SIGTERM end the scan cleanly; a second one ends the process at once
// (the handler resets itself), leaving at most a hidden temporary directory.
void catchSignals() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// One descriptor stays open per directory level: allow as many as permitted.
void raiseDescriptorLimit() {
    rlimit limit{};
    // Only the soft limit is raised, up to the hard limit; failures are ignored and the scan goes
    // on with the limit it has.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

std::size_t terminalWidth() {
    winsize size{};
    // Width of the terminal behind stderr, where the progress line goes; 80 when stderr is no
    // terminal or reports zero columns.
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

// Paths may hold any byte but "/" and NUL: control bytes are shown as "?".
std::string printable(std::string_view text) {
    return TerminalSafe(text);
}

class TCommandObserver : public TScanObserver {
  public:
    // The progress display is live only without --quiet and when stderr is a terminal; warnings
    // are printed either way.
    explicit TCommandObserver(bool quiet)
        : progress_(stderr, !quiet && isatty(STDERR_FILENO), terminalWidth()) {}

    void Warning(std::string_view message) override {
        // The progress line is cleared first so that a warning is not mixed into it on the
        // terminal.
        progress_.Clear();
        std::fprintf(stderr, "catalogue scan: %s\n", printable(message).c_str());
    }
    void Progress(const TScanTotals& totals, std::string_view directory) override {
        progress_.Update(totals, directory);
    }
    bool Interrupted() override { return gSignal != 0; }

    TScanProgress& Display() { return progress_; }

  private:
    TScanProgress progress_;
};

// A byte count with an optional K, M or G (powers of 1024).
std::optional<std::uint64_t> parseSize(std::string_view text) {
    std::uint64_t unit = 1;
    if (!text.empty()) {
        // Only the last character may be a unit, in either case; e.g. "16M" gives 16 * 1048576 =
        // 16777216.
        switch (text.back()) {
            case 'K':
            case 'k':
                unit = 1u << 10;
                break;
            case 'M':
            case 'm':
                unit = 1u << 20;
                break;
            case 'G':
            case 'g':
                unit = 1u << 30;
                break;
            default:
                break;
        }
        if (unit != 1) text.remove_suffix(1);
    }
    // An empty value or a bare unit such as "K" is refused, and at most 12 digits are taken.
    if (text.empty() || text.size() > 12) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value * unit;
}

// An index name as a directory name: no '/', no control bytes, not hidden.
std::string directoryName(std::string_view name) {
    // At most 255 bytes are kept; e.g. "My/Disc" becomes "My_Disc", ".hidden" becomes "_hidden",
    // and an empty name becomes "index".
    std::string out(name.substr(0, 255));
    for (char& c : out)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    if (out.starts_with('.')) out[0] = '_';
    return out.empty() ? "index" : out;
}

// A target ending in '/' that is a directory but not an index directory is the
// index root: the index goes into a directory of its own there.
bool isIndexRoot(const std::string& target) {
    struct stat s {};
    // The INDEX.IDX test appends the file name straight to target, which the required trailing
    // slash makes a path inside it.
    return target.ends_with('/') && ::stat(target.c_str(), &s) == 0 && S_ISDIR(s.st_mode) &&
           ::access((target + kIndexInfoFileName).c_str(), F_OK) != 0;
}

// What the medium tells of itself fills what the options left open. The index is
// named after the medium's label, when it has one.
void describeMedium(TScanOptions& options, bool typeGiven, bool labelGiven) {
    char buffer[PATH_MAX];
    if (::realpath(options.sourceDir.c_str(), buffer) == nullptr) return;  // the scan reports it
    const std::string source(buffer);
    const TMediumInfo medium = DescribeMedium(source);
    // Options given on the command line take precedence; the serial is always taken from the
    // medium.
    if (!labelGiven) options.mediumLabel = medium.label;
    if (!typeGiven) options.mediumType = medium.type;
    options.mediumSerial = medium.serial;
    // The name comes from --name, else the label, else the last component of the resolved source
    // path; a source of "/" leaves it empty, and "root" is used when a directory name is needed.
    if (options.indexName.empty()) options.indexName = options.mediumLabel;
    if (options.indexName.empty() && source != "/")
        options.indexName = source.substr(source.rfind('/') + 1);
    // Only for an INDEX_ROOT/ target is a name appended after its trailing slash, e.g. "/idx/"
    // with label "DISC 1" becomes "/idx/DISC 1".
    if (isIndexRoot(options.indexDir))
        options.indexDir += directoryName(options.indexName.empty() ? "root" : options.indexName);
}

// The directory that is to hold the index directory `target`, when it does not
// exist (or is no directory); empty when it does.
std::string missingParent(std::string_view target) {
    while (target.size() > 1 && target.back() == '/') target.remove_suffix(1);
    // Trailing slashes have been dropped, so "/idx/name/" checks "/idx"; a target without a slash
    // lies in the working directory, which is taken to exist.
    const std::size_t slash = target.rfind('/');
    if (slash == std::string_view::npos) return {};  // the working directory
    const std::string parent(slash == 0 ? "/" : target.substr(0, slash));
    struct stat s {};
    return ::stat(parent.c_str(), &s) == 0 && S_ISDIR(s.st_mode) ? std::string() : parent;
}

}  // namespace

int RunScanCommand(std::span<const std::string_view> args) {
    TScanOptions options;
    bool quiet = false;
    bool typeGiven = false;
    bool labelGiven = false;
    bool parents = false;
    std::vector<std::string_view> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (!arg.starts_with("--")) {
            positional.push_back(arg);
            continue;
        }
        std::string_view name = arg;
        // These three flags take no value and have no "=" form.
        if (name == "--no-content" || name == "--no-archives" || name == "--no-tags") {
            (name == "--no-content"    ? options.content
             : name == "--no-archives" ? options.archives
                                       : options.tags) = false;
            continue;
        }
        if (name == "--parents") {
            parents = true;
            continue;
        }
        if (name == "--quiet") {
            quiet = true;
            continue;
        }
        // An option with a value takes it as "--name=VALUE" or from the next argument, even when
        // that argument begins with "--".
        std::string_view value;
        if (const std::size_t eq = arg.find('='); eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return UsageError("option " + std::string(arg) + " needs a value");
        }
        const auto bad = [&] {
            return UsageError("bad value '" + std::string(value) + "' for " + std::string(name));
        };
        // Every value is parsed as a size up front, so the numeric options accept a K, M or G
        // suffix, e.g. "--max-words 2k" gives 2048.
        const std::optional<std::uint64_t> number = parseSize(value);
        if (name == "--name") {
            options.indexName = value;
        } else if (name == "--label") {
            options.mediumLabel = value;
            labelGiven = true;
        } else if (name == "--type") {
            options.mediumType = value;
            typeGiven = true;
        } else if (name == "--description") {
            options.description = value;
        } else if (name == "--min-word" || name == "--max-word") {
            // Word lengths are bytes from 1 to 253; their order is checked only after all options
            // have been read.
            if (!number || *number == 0 || *number > 253) return bad();
            (name == "--min-word" ? options.minWordBytes : options.maxWordBytes) = *number;
        } else if (name == "--extract-size") {
            if (!number || *number > kMaxExtractBytes) return bad();
            options.extractBytes = *number;
        } else if (name == "--max-file-size") {
            if (!number) return bad();
            options.maxFileSize = *number;
        } else if (name == "--max-words") {
            if (!number || *number == 0 || *number > 1000000) return bad();
            options.maxWords = static_cast<std::uint32_t>(*number);
        } else if (name == "--archive-depth") {
            if (!number || *number == 0 || *number > kMaxArchiveDepth) return bad();
            options.archiveDepth = static_cast<std::uint32_t>(*number);
        } else if (name == "--jobs") {
            if (!number || *number == 0 || *number > kMaxExtractors) return bad();
            options.extractors = static_cast<std::uint32_t>(*number);
        } else {
            return UsageError("unknown option '" + std::string(name) + "'");
        }
    }
    if (positional.size() != 2)
        return UsageError("scan needs SOURCE_DIR and INDEX_ROOT/NAME (or INDEX_ROOT/)");
    if (options.minWordBytes > options.maxWordBytes)
        return UsageError("--min-word is larger than --max-word");
    options.sourceDir = positional[0];
    options.indexDir = positional[1];
    // The medium is described before the parent check, because an INDEX_ROOT/ target only gets its
    // final NAME component here.
    describeMedium(options, typeGiven, labelGiven);
    if (!parents) {
        // Runs on the completed target, so for INDEX_ROOT/ the directory checked is INDEX_ROOT
        // itself.
        if (const std::string missing = missingParent(options.indexDir); !missing.empty()) {
            std::fprintf(stderr,
                         "catalogue scan: %s does not exist; create it, or give --parents\n",
                         printable(missing).c_str());
            return kExitFailure;
        }
    }

    // Signals are caught and the descriptor limit is raised only after all arguments have been
    // checked, so a usage error leaves the process state unchanged.
    catchSignals();
    raiseDescriptorLimit();
    TCommandObserver observer(quiet);
    std::string_view name = options.indexDir;
    while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
    // Trailing slashes are removed and the last component is checked; when rfind finds no slash,
    // npos plus one is 0, so a bare name is checked whole.
    if (name.substr(name.rfind('/') + 1).starts_with('.'))
        observer.Warning("the gateway skips index directories whose names begin with '.'");
    try {
        const TScanTotals totals = ScanDirectory(options, observer);
        // Cleared before the summary so that the progress line does not remain above the results.
        observer.Display().Clear();
        if (!quiet)
            std::fputs(ScanSummary(totals, observer.Display().Seconds(),
                                   printable(options.sourceDir), printable(options.indexDir))
                           .c_str(),
                       stdout);
        if (!quiet && totals.archiveMembers > 0)
            std::printf("Archives: %llu members catalogued below their archives\n",
                        static_cast<unsigned long long>(totals.archiveMembers));
        // These counts go to stderr even with --quiet, which silences only the progress line and
        // the summary.
        if (totals.documentFailures > 0)
            std::fprintf(stderr,
                         "catalogue scan: %llu documents kept by name only, their text could "
                         "not be read (named above)\n",
                         static_cast<unsigned long long>(totals.documentFailures));
        if (totals.unreadable > 0)
            std::fprintf(stderr, "catalogue scan: %llu entries could not be read\n",
                         static_cast<unsigned long long>(totals.unreadable));
    } catch (const EScanInterrupted&) {
        observer.Display().Clear();
        std::fputs("catalogue scan: interrupted; the index was not changed\n", stderr);
        // After the report, the signal is raised again with its default action so that the parent
        // sees the process end by that signal; the return is reached only if that action does not
        // end the process.
        const int signal = gSignal;
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return kExitFailure;
    } catch (const std::exception& e) {
        observer.Display().Clear();
        // Exception messages may hold paths, so they pass through printable before reaching the
        // terminal.
        std::fprintf(stderr, "catalogue scan: %s\n", printable(e.what()).c_str());
        return kExitFailure;
    }
    return kExitOk;
}
