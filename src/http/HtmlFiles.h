#pragma once
// The files the gateway serves from HTML_DIR: the start page and images named by
// the request, which must stay inside HTML_DIR.

#include <string>
#include <string_view>

#include "search/GatewaySettings.h"

// HTML_DIR with a trailing '/', resolved against the program directory, then
// "index.html".
std::string StartPagePath(const TGatewaySettings& settings);

// The text after the last '/' (all of `path` when it has none).
std::string_view FileNamePart(std::string_view path);

// The image named by a request path: one leading '/' or '\' dropped, HTML_DIR
// with a trailing '/' in front.
std::string ImageFilePath(const TGatewaySettings& settings, std::string_view requestPath);

// False when `file` cannot name a file inside HTML_DIR: it holds a NUL byte, or it
// exists and its real path (links followed) lies outside HTML_DIR's real path.
// A file that does not exist passes; reading it yields nothing.
bool StaysInsideHtmlDir(const TGatewaySettings& settings, const std::string& file);

enum class THtmlFileRead { Read, Missing, Unreadable };

// Reads the whole file `path` into `data` (empty unless Read). Missing: no such
// file or directory; Unreadable: anything else, with `error` its errno.
THtmlFileRead ReadHtmlFile(const std::string& path, std::string& data, int& error);
