#pragma once
// Long log lines on a narrow pane: cut into rows at a blank where one is near,
// else at the width, so every byte stays readable.

#include <cstddef>
#include <string_view>
#include <vector>

// The rows of `line` at most `width` bytes each (a width of 0 counts as 1). A row
// that ends at a blank drops that one blank; an empty line is one empty row.
std::vector<std::string_view> WrapLine(std::string_view line, std::size_t width);
