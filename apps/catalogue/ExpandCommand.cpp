// catalogue expand FILE
#include <cstdio>
#include <exception>
#include <string>

#include "BinaryIo.h"
#include "Command.h"
#include "compress/ExpandString.h"

int RunExpandCommand(std::span<const std::string_view> args) {
    if (args.size() != 1) return UsageError("expand takes exactly one FILE");
    // A lone "-" is taken as a file name; anything longer that begins with "-" is refused, so a
    // misspelt option is not read as a file.
    if (args[0].size() > 1 && args[0][0] == '-')
        return UsageError("unknown option '" + std::string(args[0]) + "'");
    try {
        WriteStdout(ExpandString(ReadFile(std::string(args[0]))));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return kExitFailure;
    }
    return kExitOk;
}
