// catalogue info DIR
#include <string>

#include "Command.h"
#include "IndexDirectory.h"
#include "indexfiles/IndexFileNames.h"
#include "indexfiles/IndexInfo.h"

int RunInfoCommand(std::span<const std::string_view> args) {
    if (args.size() != 1) return UsageError("info takes exactly one DIR");
    if (args[0].size() > 1 && args[0][0] == '-')
        return UsageError("unknown option '" + std::string(args[0]) + "'");
    return RunInspection([&] {
        TIndexInfo info;
        ReadIndexInfo(IndexFilePath(args[0], kIndexInfoFileName), info);
        // The file's own lines, as the reader understood them, with line feeds.
        std::string text;
        for (char c : IndexInfoText(info))
            if (c != '\r') text += c;
        return text;
    });
}
