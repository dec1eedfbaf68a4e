#pragma once

#include <string>
#include <string_view>

// The expansion of `data` when it holds a compressed block, otherwise `data`
// itself. Throws the errors of compress/CompressErrors.h.
std::string ExpandString(std::string_view data);
