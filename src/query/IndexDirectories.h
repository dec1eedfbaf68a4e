#pragma once
// The index directories under an index root: its non-hidden subdirectories
// (symbolic links to directories count), in byte order of their names, so index
// numbers and choice lists do not depend on the file system's listing order.

#include <string>
#include <string_view>
#include <vector>

// `root` ends with '/' (or is empty for the working directory).
std::vector<std::string> ListIndexDirectories(const std::string& root);
// The same; `*looked` becomes true when an entry's kind had to be looked up by
// its path (a symbolic link, or a file system that tells no kinds): such a
// listing may change with no change to the root directory itself.
std::vector<std::string> ListIndexDirectories(const std::string& root, bool* looked);

// Whether `name` can name an index directory of a root and nothing else: not
// empty, no '/', '\' or NUL, not hidden (so neither "." nor ".."), at most 255 bytes.
bool IsIndexDirectoryName(std::string_view name);
