#pragma once
// Building the fields of a TSearchHit line (layout in TIndexerFinder.h). Each field
// is ended by '|', so a field's own text must never hold one: a stored path, an
// index name or an index directory name with a '|' would otherwise decide the
// fields after it (a false size, date or index directory). Such a byte is shown
// as '?', as the index writers show the record control bytes.

#include <string>
#include <string_view>

inline constexpr char kHitFieldEnd = '|';
inline constexpr char kHitFieldEndReplacement = '?';

// `field` as a hit line carries it.
inline std::string HitFieldText(std::string_view field) {
    std::string text(field);
    for (char& c : text)
        if (c == kHitFieldEnd) c = kHitFieldEndReplacement;
    return text;
}

// Appends `field` as a hit line carries it, and its end.
inline void AppendHitField(std::string& line, std::string_view field) {
    const std::size_t at = line.size();
    line.append(field);
    for (std::size_t i = at; i < line.size(); ++i)
        if (line[i] == kHitFieldEnd) line[i] = kHitFieldEndReplacement;
    line += kHitFieldEnd;
}
