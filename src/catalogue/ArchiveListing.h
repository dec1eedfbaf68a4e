#pragma once
// The members of an archive as the document worker lists them: the answer body
// of an Archive request (ExtractorProtocol.h). Per member, little-endian:
// path length (4) and path, size (8), modification time (8, seconds since the
// epoch, signed), flags (1: bit 0 a directory), text kind (1, ETextKind), text
// length (4) and text (the start of a text member, for its words).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/ScanText.h"

struct TArchiveMember {
    std::string path;  // as the archive names it
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    bool directory = false;
    ETextKind kind = ETextKind::None;
    std::string text;

    bool operator==(const TArchiveMember&) const = default;
};

// Appends the encoding of `member` to `listing`.
void AppendArchiveMember(const TArchiveMember& member, std::string& listing);

// The members of a listing. Throws std::runtime_error when it is malformed.
std::vector<TArchiveMember> ParseArchiveListing(std::string_view listing);

// A member's path as it is stored below the archive's: '/'-separated names
// without empty, "." and ".." ones, so no member reaches above its archive
// ("../../etc/passwd" is "etc/passwd"); empty when no name is left.
std::string CleanMemberPath(std::string_view path);
