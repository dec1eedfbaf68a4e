// catalogue doc DIR N
#include <cinttypes>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "Command.h"
#include "IndexDirectory.h"
#include "indexfiles/DocumentListFile.h"
#include "indexfiles/DocumentText.h"
#include "indexfiles/DosDateTime.h"
#include "indexfiles/IndexFileNames.h"
#include "indexfiles/TSimpleIndexer.h"

namespace {

// "dd.mm.yyyy hh:nn:ss", or the raw value of a date-time the search engine refuses.
std::string DateTimeText(std::uint32_t packed) {
    // The buffer is larger than either form, and snprintf truncates rather than overruns if a
    // field is wider.
    char text[40];
    // A value the search engine would refuse is shown as eight uppercase hex digits rather than
    // unpacked, keeping the raw value visible.
    if (!IsValidDosDateTime(packed)) {
        std::snprintf(text, sizeof text, "invalid (0x%08" PRIX32 ")", packed);
    } else {
        const TDosDateTime t = UnpackDosDateTime(packed);
        std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", t.day, t.month, t.year,
                      t.hour, t.minute, t.second);
    }
    return text;
}

}  // namespace

int RunDocCommand(std::span<const std::string_view> args) {
    const TRecordArguments parsed = ParseRecordArguments("doc", args);
    if (parsed.usageStatus) return *parsed.usageStatus;
    return RunInspection([&] {
        TSimpleIndexer reader;
        // The block table is loaded right after Open and before any record is fetched.
        reader.Open(IndexFilePath(parsed.dir, kDocumentListFileName), kDocumentNumberWidth);
        reader.LoadBlockTable();
        const std::string text = reader.GetDocument(parsed.number);
        // An empty record is taken as absent and reported as an error instead of being printed
        // with empty fields.
        if (text.empty())
            throw std::runtime_error("no document " + std::to_string(parsed.number) + " in " +
                                     std::string(parsed.dir));
        const auto fields = ParseDocumentText(text);
        // Too short to hold its fields: the search engine skips such a record.
        if (!fields) return "Record=" + text + "\n";
        // Size is printed as a signed 32-bit value, so a stored 0xFFFFFFFF shows as -1.
        return "Path=" + fields->path + "\nDateTime=" + DateTimeText(fields->dosDateTime) +
               "\nSize=" + std::to_string(static_cast<std::int32_t>(fields->size)) +
               "\nFlag=" + fields->flag + "\n";
    });
}
