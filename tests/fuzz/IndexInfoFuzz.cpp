// Arbitrary INDEX.IDX through the index info reader. Every text field must keep to
// its width, Category must have taken MediumType when empty, and writing the record
// and reading it again must give the same record.
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

#include "indexfiles/IndexInfo.h"

#include "../support/TempDir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const TTempDir dir("fuzz-indexinfo");
    static const std::string path = dir.File("INDEX.IDX");
    WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
    TIndexInfo info;
    ReadIndexInfo(path, info);

    const std::pair<const std::string*, std::size_t> widths[] = {
        {&info.IndexName, 32},   {&info.RootDir, 255},     {&info.Version, 50},
        {&info.MediumLabel, 64}, {&info.MediumType, 64},   {&info.MediumSN, 10},
        {&info.Extensions, 255}, {&info.Extensions2, 255}, {&info.Extensions3, 255},
        {&info.Category, 255},   {&info.Description, 255},
    };
    for (const auto& [text, width] : widths)
        if (text->size() > width) std::abort();
    if (info.Category.empty() && !info.MediumType.empty()) std::abort();

    ReadIndexInfo(path, info);  // the record is reused from index to index
    WriteIndexInfo(path, info);
    TIndexInfo again;
    ReadIndexInfo(path, again);
    if (!(again == info)) std::abort();
    return 0;
}
