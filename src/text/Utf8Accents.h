#pragma once
// Accent-free spellings of UTF-8 text: Latin and Greek letters with marks
// ("é", "Ü", "ά") become their base letters, a few letters with a stroke or
// ligatures their usual plain spelling ("ø" o, "ł" l, "ß" ss, "æ" ae). Bytes
// that are not valid UTF-8, and every other character, stay as they are.

#include <string>
#include <string_view>

// Whether the text holds a letter that AccentFree changes.
bool HasAccents(std::string_view text);

// The accent-free spelling of the text.
std::string AccentFree(std::string_view text);
