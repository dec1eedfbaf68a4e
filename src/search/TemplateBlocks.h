#pragma once
// Blocks of a page template: a begin word and an end word around text that is
// kept, dropped or repeated. Words are found in the template's own text only
// (search/FillText.h).

#include <string_view>

#include "search/FillText.h"

// Cuts out the text between the first `begin` and the first `end` after it and
// returns it; `begin` stays as the place where the repeated rows go, and every
// `end` goes. Without such a pair the result is empty.
TFillText CutRowTemplate(TFillText& page, std::string_view begin, std::string_view end);

// Keeps the blocks' text: only the words go.
void KeepBlocks(TFillText& page, std::string_view begin, std::string_view end);

// Deletes every block from a `begin` to the first `end` after it; a `begin`
// without an `end` after it loses only itself.
void DropBlocks(TFillText& page, std::string_view begin, std::string_view end);
