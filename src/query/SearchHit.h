#pragma once
// One hit of a search as values: what the engine found for one file or folder,
// and the index it came from. Text is made from it only where it is shown: the
// hit line of `catalogue search` (HitLineText) and the cells of the pages.
//
// The hit line: a 5-digit rank key, then ten fields each ended by '|':
//   path | rank | date text | size | IndexName | document number + 1 |
//   index number + 1 | flag character | index directory name | MediumType |
// A field's own text never holds '|': a stored path, an index name or an index
// directory name with one would otherwise decide the fields after it, so such a
// byte is shown as '?' (HitFieldText), as the index writers show the record
// control bytes. The typed values hold the text already shown that way.

#include <cstdint>
#include <string>
#include <string_view>

#include "query/LocaleFormat.h"

inline constexpr char kHitFieldEnd = '|';
inline constexpr char kHitFieldEndReplacement = '?';

// `field` as a hit line carries it.
std::string HitFieldText(std::string_view field);

// The index directory a hit comes from, shared by all its hits.
struct THitSource {
    std::string dirName;      // index directory name
    std::string indexName;    // IndexName of its INDEX.IDX
    std::string mediumType;   // MediumType of its INDEX.IDX
    std::int32_t number = 0;  // place among the root's index directories, from 0
    // The date text of its hits: the process locale's formats when searched.
    std::string shortDateFormat;
    std::string longTimeFormat;
};

// Ranks 0..99 are content matches (0 the best); these two are name matches.
inline constexpr std::uint8_t kFileNameRank = 100;
inline constexpr std::uint8_t kDirectoryNameRank = 101;

struct TSearchHit {
    std::string path;  // as stored, '|' shown as '?'
    const THitSource* source = nullptr;
    std::uint32_t dosDateTime = 0;  // packed, valid (indexfiles/DosDateTime.h)
    std::int32_t size = 0;
    std::uint32_t document = 0;  // record number in its index, from 0
    std::uint8_t rank = 0;
    char flag = 0;  // 'D' for a folder; '|' shown as '?'

    bool IsNameMatch() const { return rank == kFileNameRank || rank == kDirectoryNameRank; }
};

TLocalDateTime HitDateTime(const TSearchHit& hit);
// The date in the source's short date format and, unless 00:00:00, the time.
std::string HitDateText(const TSearchHit& hit);

// The hit line of `hit`.
std::string HitLineText(const TSearchHit& hit);

// Negative, 0 or positive as the hit line of `a` sorts before, equal to or after
// that of `b`, comparing bytes with the ASCII letters folded to lower case: the
// rank first, then the path, then the other fields as text.
int CompareHits(const TSearchHit& a, const TSearchHit& b);

// The same order for two texts.
int CompareHitLines(std::string_view a, std::string_view b);
