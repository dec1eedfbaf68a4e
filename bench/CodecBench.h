#pragma once
// Shared by the -lh5- benchmarks: the corpus size, units, and the peer programs
// they run side by side.

#include <cstddef>
#include <cstdlib>
#include <string>

#include "../tests/support/TempDir.h"

inline constexpr std::size_t kCorpusBytes = std::size_t{50} << 20;
inline constexpr double kMiB = 1024.0 * 1024.0;

// Whether a program of that name is on the PATH.
inline bool haveCommand(const char* name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}
