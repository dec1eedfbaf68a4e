// catalogue synth --indexes N --documents M [--seed S] [--paths FILE] INDEX_ROOT
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <exception>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "Command.h"
#include "catalogue/SyntheticCatalogue.h"

namespace {

// Uses from_chars's rules for T and also requires the whole string to be consumed. For the
// unsigned types used here, a minus sign, spaces, an empty string or a value above T's maximum all
// give nullopt.
template <class T>
std::optional<T> ParseNumber(std::string_view text) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

// Unlike search, options may appear anywhere and take their value either as "--name=value" or as
// the next argument. The single non-option argument is the root, and a second one is refused. Any
// exception from opening, writing or generating returns kExitFailure after a message.
int RunSynthCommand(std::span<const std::string_view> args) {
    std::optional<std::uint32_t> indexes;
    std::optional<std::uint32_t> documents;
    std::uint64_t seed = 1;
    std::string pathsFile;
    std::optional<std::string_view> root;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (!arg.starts_with("--")) {
            if (root) return UsageError("synth takes one INDEX_ROOT");
            root = arg;
            continue;
        }
        std::string_view name = arg;
        std::string_view value;
        // With "=", the value may be empty: "--seed=" then fails to parse and "--paths=" is
        // refused.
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
        // Both counts must parse as uint32 and be at least 1, so "0" is a bad value.
        if (name == "--indexes" || name == "--documents") {
            const auto number = ParseNumber<std::uint32_t>(value);
            if (!number || *number == 0) return bad();
            (name == "--indexes" ? indexes : documents) = number;
        } else if (name == "--seed") {
            const auto number = ParseNumber<std::uint64_t>(value);
            if (!number) return bad();
            seed = *number;
        } else if (name == "--paths") {
            // Guards the "--paths=" and empty-argument cases, since an empty pathsFile means no
            // paths file at all.
            if (value.empty()) return bad();
            pathsFile = value;
        } else {
            return UsageError("unexpected argument '" + std::string(arg) + "'");
        }
    }
    if (!indexes || !documents || !root)
        return UsageError("synth needs --indexes, --documents and INDEX_ROOT");

    try {
        // When no --paths is given, the stream is never opened and null is passed to the writer;
        // the is_open test below then skips the close check.
        std::ofstream paths;
        if (!pathsFile.empty()) {
            paths.open(pathsFile, std::ios::binary | std::ios::trunc);
            if (!paths) throw std::runtime_error("cannot create " + pathsFile);
        }
        const TSyntheticTotals totals = WriteSyntheticCatalogue(
            std::string(*root), {*indexes, *documents, seed}, pathsFile.empty() ? nullptr : &paths);
        // Closing flushes the stream, so a write error that only appears on flush is reported as a
        // failure here, after the catalogue itself was written.
        if (paths.is_open()) {
            paths.close();
            if (!paths) throw std::runtime_error("cannot write " + pathsFile);
        }
        std::printf("%" PRIu32 " indexes, %" PRIu64 " documents (%" PRIu64 " directories, %" PRIu64
                    " files with content)\n",
                    *indexes, totals.documents, totals.directories, totals.filesWithContent);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "catalogue synth: %s\n", e.what());
        return kExitFailure;
    }
    return kExitOk;
}
