#pragma once
// One TSearchHit line taken apart: the 5-character rank key, then ten fields each
// ended by '|' (layout in query/TIndexerFinder.h).

#include <string>
#include <string_view>

inline constexpr std::size_t kHitKeyLength = 5;

// Numbers of the fields the result pages read.
enum THitField : int {
    kHitPath = 1,
    kHitRank = 2,
    kHitDate = 3,
    kHitSize = 4,
    kHitIndexName = 5,
    kHitDocument = 6,  // document number + 1
    kHitFlag = 8,      // 'D' for a folder
    kHitIndexDir = 9,
    kHitMediumType = 10,
};

class THitFields {
  public:
    explicit THitFields(std::string_view line)
        : fields_(line.substr(line.size() < kHitKeyLength ? line.size() : kHitKeyLength)) {}

    // Field `n` as GetPipeItem reads it: on a line with fewer fields, the text after
    // the last '|'.
    std::string Field(int n) const;

  private:
    std::string fields_;
};
