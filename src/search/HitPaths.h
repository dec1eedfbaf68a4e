#pragma once
// The paths of a hit as result rows show them, and the file links to it. The
// stored path (hit field 1) is catalogue data: it may use '\' (catalogues made on
// Windows) or '/', and is shown and linked exactly as stored.

#include <string>
#include <string_view>

// The stored path with its first character replaced by `cdromDriveLetter` when
// that is not empty and the path begins with an ASCII letter (a drive letter), so
// a catalogue shipped on a disc finds its files on the drive it is mounted on.
std::string DisplayPath(std::string_view stored, std::string_view cdromDriveLetter);

// The path without its first '*' and everything after it: a file inside an
// archive is stored as archive*member.
std::string CutDisplayPath(std::string_view path);

// Everything before the last '\', '/' or ':'. A colon stays, and so does a
// separator that ends a root ("C:\a.txt" gives "C:\", "/a" gives "/"); a path
// with none of them gives "".
std::string DisplayDirectory(std::string_view path);

// <a href="file:TARGET">LABEL</a>, with `  target="_blank` after the href value
// when `useBlank` is set. The target is percent-encoded (PercentEncodePath), so the
// browser opens exactly the stored file; the label is HTML-escaped.
std::string FileLink(std::string_view target, std::string_view label, bool useBlank);

// <a href="HREF">LABEL</a> as FileLink makes it, for a link target already made
// (search/HitLink.h); `href` and `label` are HTML-escaped.
std::string HrefLink(std::string_view href, std::string_view label, bool useBlank);

// `path` for a URL's path: every byte outside the letters, digits and
// -._~/\:@!$()*+,;= becomes %HH (upper-case hex), so a blank, '#', '?', '%', quotes,
// '&' and bytes above 7F cannot end or change the path. Backslashes stay, so a
// stored drive path keeps its separators.
std::string PercentEncodePath(std::string_view path);
