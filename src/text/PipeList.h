#pragma once
// Text lists whose items each end with '|' ("a|b|c|").

#include <string>
#include <string_view>

// Item `n` (1-based): the bytes between the (n-1)-th and the n-th '|'. When the
// text has fewer than n bars, or n < 1, the text after the last bar (the whole text
// when it has none).
std::string GetPipeItem(std::string_view text, int n);

// The number of '|' in the text; for a well-formed list, its number of items.
int CountPipes(std::string_view text);
