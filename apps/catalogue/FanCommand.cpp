// catalogue fan DIR N
#include <string>

#include "Command.h"
#include "IndexDirectory.h"
#include "indexfiles/FanIndexFile.h"
#include "indexfiles/IndexFileNames.h"
#include "indexfiles/LittleEndian.h"
#include "indexfiles/TDoubleIndexer.h"

int RunFanCommand(std::span<const std::string_view> args) {
    const TRecordArguments parsed = ParseRecordArguments("fan", args);
    if (parsed.usageStatus) return *parsed.usageStatus;
    return RunInspection([&] {
        TDoubleIndexer reader;
        reader.Open(IndexFilePath(parsed.dir, kFanIndexFileName), kFanNumberWidth);
        reader.LoadBlockTable();
        const std::string list = reader.GetOccurrences(parsed.number);
        std::string out;
        // Entries: document number (3 bytes LE), rank. Bytes after the last whole
        // entry belong to none, as for the search engine.
        for (std::size_t i = 0; i + kFanEntrySize <= list.size(); i += kFanEntrySize) {
            out += std::to_string(BytesToInt(list.data() + i, 3)) + " " +
                   std::to_string(static_cast<unsigned char>(list[i + 3])) + "\n";
        }
        return out;
    });
}
