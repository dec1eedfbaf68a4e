/*
 * Holds the table of subcommands and the dispatcher that picks one by the first argument.
 * RunCatalogue answers --help, -h and --version itself. Otherwise it finds the entry whose name
 * equals the first argument and records it in gCommand so that UsageError can name it. It then
 * either prints that command's usage, when any later argument is a help flag, or runs the command
 * with the remaining arguments. Both usage texts are built from the same table, with each summary
 * line indented by six spaces under its synopsis line.
 */
#include <algorithm>
#include <cstdio>
#include <string>

#include "Command.h"
#include "catalogue/Scan.h"

namespace {

// One entry per subcommand; a new subcommand adds its file and a line here.
constexpr TCommand kCommands[] = {
    {"expand", "FILE",
     "Write the expansion of the compressed block in FILE to standard output\n"
     "(a file that holds no compressed block is written unchanged).",
     &RunExpandCommand},
    {"compress", "[--method lh5|non]",
     "Write a compressed block of standard input to standard output; without\n"
     "--method, whichever method gives the smaller block.",
     &RunCompressCommand},
    {"info", "DIR",
     "Print the index info of the index directory DIR (INDEX.IDX), one Name=Value\n"
     "line per field, as the search engine reads it.",
     &RunInfoCommand},
    {"keywords", "DIR WORD [--case] [--prefix | --substring]",
     "Print the numbers of the keywords of DIR that equal WORD (that begin with it,\n"
     "that contain it), one per line, in the order the search engine finds them.\n"
     "Case is ignored (ASCII letters) unless --case is given; with --case and\n"
     "neither option only the first keyword counts, as in the search engine.",
     &RunKeywordsCommand},
    {"doc", "DIR N",
     "Print the record of document N of DIR (numbers from 0): its path, date and\n"
     "time, size and flag.",
     &RunDocCommand},
    {"fan", "DIR N", "Print the list of keyword N of DIR: one \"document rank\" pair per line.",
     &RunFanCommand},
    {"content", "DIR N",
     "Write the extract stored for document N of DIR to standard output, unchanged\n"
     "(nothing when it has none).",
     &RunContentCommand},
    {"synth", "--indexes N --documents M [--seed S] [--paths FILE] INDEX_ROOT",
     "Write N synthetic index directories synth-0001 ... under INDEX_ROOT, of M\n"
     "documents each (directories included), the same for the same seed S (default\n"
     "1). --paths also writes every stored path to FILE, one per line, for other\n"
     "search tools to index the same catalogue.",
     &RunSynthCommand},
    {"search",
     "[--level 0|1|2|3] [--case] [--limit N] [--kinds dfc] [--threads N] INDEX_ROOT QUERY...",
     "Search every index directory under INDEX_ROOT as the gateway does and print\n"
     "the hit lines in list order, then the hit count, the candidate total and the\n"
     "time taken. --level is the matching level (default 2: whole words and\n"
     "prefixes), --case compares letter case, --limit caps the hits (default 1000),\n"
     "--kinds picks directories, file names and contents (default dfc), --threads\n"
     "caps the threads searching index directories at once (default 0: as many as\n"
     "the processors; the hits are the same).",
     &RunSearchCommand},
    {"scan", "[OPTIONS] SOURCE_DIR INDEX_ROOT/NAME | INDEX_ROOT/",
     "Catalogue the tree under SOURCE_DIR into the index directory INDEX_ROOT/NAME,\n"
     "replacing it atomically: every directory and file by name, text-like files,\n"
     "documents (PDF, office, EPUB, RTF), archive members and the tags of music\n"
     "and photos also by content, with an extract. A target INDEX_ROOT/ (an\n"
     "existing directory that is no index) takes NAME from the index name; the\n"
     "directory that holds the target must exist unless --parents is given.\n"
     "Options: --name INDEX_NAME (default: the medium's label, else the\n"
     "directory's name), --label TEXT, --type TEXT (default: found from the\n"
     "mount, e.g. CD-ROM, USB disk, Hard disk), --description TEXT, --min-word N\n"
     "(3), --max-word N (24), --max-words N (content words per file, 2000),\n"
     "--no-content (names only), --no-archives, --no-tags, --archive-depth N\n"
     "(levels of nested archives listed, 1 to 8, default 1), --jobs N (document\n"
     "worker processes, default one per processor), --extract-size BYTES (2000),\n"
     "--max-file-size BYTES (16M; larger files by name only), --parents, --quiet.",
     &RunScanCommand},
};

}  // namespace

// The span covers the whole constexpr array, so its order is both the order of the usage text and
// the order in which dispatch searches.
std::span<const TCommand> CatalogueCommands() {
    return kCommands;
}

namespace {

// The command being run, for the hint of a usage error; empty before dispatch.
std::string_view gCommand;

// Splits summary at each line feed and appends every line with six spaces before it and its own
// line feed; the loop stops once the rest is empty, so a trailing line feed adds no blank line.
// Example: "a\nb" appends "      a\n      b\n".
void appendIndented(std::string& text, std::string_view summary) {
    while (!summary.empty()) {
        const std::size_t eol = summary.find('\n');
        text += "      " + std::string(summary.substr(0, eol)) + "\n";
        summary = eol == std::string_view::npos ? std::string_view() : summary.substr(eol + 1);
    }
}

bool isHelp(std::string_view arg) {
    return arg == "--help" || arg == "-h";
}

}  // namespace

std::string CatalogueUsage() {
    std::string text =
        "usage: catalogue COMMAND [ARGUMENTS]\n       catalogue COMMAND --help\n"
        "       catalogue --help | --version\n\ncommands:\n";
    // Each command gets a line "  name arguments" followed by its indented summary.
    for (const TCommand& c : CatalogueCommands()) {
        text += "  " + std::string(c.name) + " " + std::string(c.arguments) + "\n";
        appendIndented(text, c.summary);
    }
    return text;
}

std::string CommandUsage(const TCommand& command) {
    std::string text = "usage: catalogue " + std::string(command.name) + " " +
                       std::string(command.arguments) + "\n";
    appendIndented(text, command.summary);
    return text;
}

int UsageError(std::string_view problem) {
    // Before dispatch, or for an unknown command, gCommand is empty, so the message and the hint
    // name the tool alone, e.g. "catalogue: no command given" then "Try 'catalogue --help'.".
    const std::string who = gCommand.empty() ? "catalogue" : "catalogue " + std::string(gCommand);
    // problem is a string_view that need not end in NUL, so it is printed with an explicit length.
    std::fprintf(stderr, "%s: %.*s\nTry '%s --help'.\n", who.c_str(),
                 static_cast<int>(problem.size()), problem.data(), who.c_str());
    return kExitUsage;
}

int RunCatalogue(std::span<const std::string_view> args) {
    // Cleared first so that a repeated call does not carry the command of an earlier call into its
    // usage errors.
    gCommand = {};
    if (args.empty()) return UsageError("no command given");
    // Only the first argument is checked here; a help flag after a command name is handled per
    // command below.
    if (isHelp(args[0])) {
        std::fputs(CatalogueUsage().c_str(), stdout);
        return kExitOk;
    }
    if (args[0] == "--version") {
        std::printf("catalogue %s\n", kCatalogueVersion);
        return kExitOk;
    }
    for (const TCommand& c : CatalogueCommands()) {
        if (c.name != args[0]) continue;
        gCommand = c.name;
        const auto rest = args.subspan(1);
        // A help flag anywhere among the command's arguments takes precedence, even in the place
        // of an option's value, so "catalogue search --limit --help" prints the usage instead of
        // running.
        if (std::any_of(rest.begin(), rest.end(), isHelp)) {
            std::fputs(CommandUsage(c).c_str(), stdout);
            return kExitOk;
        }
        return c.run(rest);
    }
    // No entry matched; names compare byte for byte, so case matters.
    return UsageError("unknown command '" + std::string(args[0]) + "'");
}
