#pragma once
// Names of index files. Every index file X.IDX has its block table in X.IDY.

#include <string>
#include <string_view>

// The name without its last character, followed by 'Y' ("KW_FAN.IDX" ->
// "KW_FAN.IDY"); "Y" for an empty name.
std::string BlockTableName(std::string_view fileName);
