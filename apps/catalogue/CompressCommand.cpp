// catalogue compress [--method lh5|non]
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "BinaryIo.h"
#include "Command.h"
#include "compress/CompressBlock.h"

int RunCompressCommand(std::span<const std::string_view> args) {
    std::optional<TCompressMethod> method;
    // Only --method VALUE and --method=VALUE are accepted; when repeated, the last one wins, and a
    // trailing "--method" with nothing after it falls through to the unexpected-argument error.
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view value;
        if (args[i] == "--method" && i + 1 < args.size()) {
            value = args[++i];
        } else if (args[i].starts_with("--method=")) {
            value = args[i].substr(9);
        } else {
            return UsageError("unexpected argument '" + std::string(args[i]) + "'");
        }
        if (value == "lh5")
            method = TCompressMethod::Lh5;
        else if (value == "non")
            method = TCompressMethod::Non;
        else
            return UsageError("unknown method '" + std::string(value) + "' (use lh5 or non)");
    }
    try {
        const std::string data = ReadAll(stdin, "standard input");
        // Without --method the choice is left to CompressBlock, otherwise MakeBlock uses the
        // method given; all input is read before anything is written.
        WriteStdout(method ? MakeBlock(data, *method) : CompressBlock(data));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return kExitFailure;
    }
    return kExitOk;
}
