#pragma once
// Which files the gateway may send (SERVE_FILES): files a catalogue lists that
// lie, symbolic links followed, inside the directory the catalogue was scanned
// from (RootDir of its INDEX.IDX), both resolved. Nothing outside that root, and
// nothing but regular files. A link is followed only when it belongs to the
// superuser or to the owner of what it leads to: a user who may rename entries
// in a folder on the way (a home directory holding the scanned folder) cannot
// turn the root or a file into a link to another user's files.

#include <optional>
#include <string>
#include <string_view>

#include "search/GatewaySettings.h"

// True for a name that can be an index directory under INDEX_DIR: not empty, at
// most 255 bytes, no '/' and no NUL, not starting with '.' (hidden directories
// are no catalogues, and "." and ".." lead elsewhere).
bool IsCatalogueName(std::string_view name);

// INDEX_DIR/`name`/ (with the separator INDEX_DIR may lack).
std::string CatalogueDirectory(const TGatewaySettings& settings, std::string_view name);

// The real path of `rootDir` when it is an existing directory; nullopt for an
// empty, NUL-holding or unresolvable one.
std::optional<std::string> ResolveRoot(std::string_view rootDir);

// The RootDir of catalogue `name`, resolved; nullopt when `name` is no catalogue
// name or its INDEX.IDX cannot be read or gives no existing RootDir.
std::optional<std::string> CatalogueRoot(const TGatewaySettings& settings, std::string_view name);

// The real path of `path` (absolute) when it is a regular file now and lies below the
// resolved root `root` (not the root itself); nullopt otherwise: missing, a
// directory, a FIFO or device, or a link that leads out of the root.
std::optional<std::string> ServableFilePath(const std::string& root, std::string_view path);

// Opens the real path `path` (absolute, as ServableFilePath gives it) for
// reading, non-blocking, walking it from "/" one name at a time and following no
// link: a directory anywhere on the path that was swapped for a link since the
// path was resolved makes the open fail (ENOTDIR or ELOOP) rather than lead
// elsewhere. -1 with errno set.
int OpenResolvedPath(const std::string& path);

// True when the resolved `path` lies below the resolved `root`.
bool LiesBelow(std::string_view root, std::string_view path);
