#pragma once
// Accent-free spellings of UTF-8 text: Latin and Greek letters with marks
// ("é", "Ü", "ά") become their base letters, a few letters with a stroke or
// ligatures their usual plain spelling ("ø" o, "ł" l, "ß" ss, "æ" ae). Bytes
// that are not valid UTF-8, and every other character, stay as they are.

#include <cstddef>
#include <string>
#include <string_view>

// Whether the text holds a letter that AccentFree changes.
bool HasAccents(std::string_view text);

// The accent-free spelling of the text.
std::string AccentFree(std::string_view text);

// Whether `word` matches the accent-free spelling of the text at `at`, and if so
// how many text bytes it covers (kNoFoldMatch of Utf8Case.h when it does not): a
// letter with a mark in the text matches its plain spelling in the word. Case
// folds as Utf8FoldMatch when `foldCase`; a "?" in the word matches one byte.
std::size_t AccentFreeMatch(std::string_view text, std::size_t at, std::string_view word,
                            bool foldCase);
