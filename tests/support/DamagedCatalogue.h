#pragma once
// Damage done to a synthetic catalogue (catalogue/SyntheticCatalogue.h) so that
// searches meet every kind of bad index directory at places a test chooses.

#include <cstdint>
#include <filesystem>

#include "TempDir.h"
#include "catalogue/SyntheticCatalogue.h"

struct TDamage {
    std::uint32_t unreadableLetterTable;  // its KW_FAN.IDY is a directory: cannot be opened
    std::uint32_t cutDocumentList;        // its DOC_FAN.IDX loses its second half
    std::uint32_t emptyDirectoryAfter;    // an empty directory listed after this index
    std::uint32_t strayFileAfter;         // a plain file named after this index
};

inline void DamageSyntheticCatalogue(const std::filesystem::path& root, const TDamage& damage) {
    namespace fs = std::filesystem;
    const fs::path table = root / SyntheticIndexName(damage.unreadableLetterTable) / "KW_FAN.IDY";
    fs::remove(table);
    fs::create_directory(table);
    const fs::path documents = root / SyntheticIndexName(damage.cutDocumentList) / "DOC_FAN.IDX";
    fs::resize_file(documents, fs::file_size(documents) / 2);
    fs::create_directory(root / (SyntheticIndexName(damage.emptyDirectoryAfter) + "a"));
    WriteFile(root / (SyntheticIndexName(damage.strayFileAfter) + "a"), "stray");
}
