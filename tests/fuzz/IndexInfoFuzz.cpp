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

#include "catalogue/IndexInfo.h"

namespace {

class TempDir {
  public:
    TempDir() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "fuzz-indexinfo-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const char* name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TempDir dir;
    static const std::string path = dir.file("INDEX.IDX");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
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
