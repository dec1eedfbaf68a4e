#pragma once
// Paths as text: byte strings with '/' as the separator.

#include <string>
#include <string_view>

// Everything before the last '/', without that '/' except for the root itself:
// "/opt/gate/x.log" gives "/opt/gate", "/x.log" gives "/", "x.log" gives "".
std::string DirectoryPart(std::string_view path);

// `path` followed by '/' when it is not empty and does not end in '/'; otherwise
// `path` unchanged, so an empty path stays empty.
std::string AddTrailingBackslash(std::string_view path);

// A path longer than two characters that begins with "./" or ".\" gets those two
// characters replaced by `programDirectory` and one '/' (none added when the
// directory already ends in '/'); any other path comes back unchanged.
std::string ResolveDotPath(std::string_view path, std::string_view programDirectory);
