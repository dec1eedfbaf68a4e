#pragma once
// The tables behind Utf8Case.h and Utf8Accents.h, generated from the Unicode
// character database by tools/make-utf8-tables.py. Both are sorted by code point.

#include <cstddef>

// A non-ASCII letter and the member of its case class that stands for the class.
struct TCaseFoldEntry {
    char32_t code;
    char32_t folded;
};

// A Latin or Greek letter with a mark and its plain spelling (UTF-8, 1 to 2
// characters).
struct TAccentEntry {
    char32_t code;
    const char* plain;
};

extern const TCaseFoldEntry kCaseFoldTable[];
extern const std::size_t kCaseFoldTableSize;
extern const TAccentEntry kAccentTable[];
extern const std::size_t kAccentTableSize;
