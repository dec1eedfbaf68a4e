// catalogue content DIR N
#include <string>

#include "Command.h"
#include "IndexDirectory.h"
#include "indexfiles/IndexFileNames.h"
#include "indexfiles/TContentIndexer.h"

int RunContentCommand(std::span<const std::string_view> args) {
    const TRecordArguments parsed = ParseRecordArguments("content", args);
    if (parsed.usageStatus) return *parsed.usageStatus;
    // Whatever GetContent returns is written as it is; a content file that is missing or cannot be
    // opened gives status 1 and no output.
    return RunInspection([&] {
        TContentIndexer reader;
        reader.Open(IndexFilePath(parsed.dir, kContentFileName));
        return reader.GetContent(parsed.number);
    });
}
