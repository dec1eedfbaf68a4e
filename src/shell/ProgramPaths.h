#pragma once
// The program directory, which every directory setting starting with "./" is
// relative to. The path text helpers are text/PathText.h.

#include <string>
#include <string_view>

#include "text/PathText.h"

// The running executable's full path (/proc/self/exe); empty when it cannot be read.
std::string ExecutablePath();

// The directory part of ExecutablePath(), computed once per process; "." when the
// executable's path cannot be read.
const std::string& ProgramDirectory();

// ResolveDotPath against ProgramDirectory().
std::string ResolveDotPath(std::string_view path);
