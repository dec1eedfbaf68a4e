#pragma once
// The tags of music files (ID3v1/v2 of MP3, Vorbis comments of Ogg Vorbis, Opus
// and FLAC, MP4 atoms of m4a) read with TagLib, and the EXIF of JPEG photos read
// with libexif, as TagText.h lines: title, artist, album, year; title, artist,
// camera, date taken. Run by the worker process catalogue-extract.

#include <string>
#include <string_view>

// The tag lines of the open music file `fd`, read where the tags lie (the file is
// not read whole); the container is told by its first bytes. Empty when the file
// has no tags. Throws std::runtime_error when it is no music file TagLib reads.
std::string AudioTagText(int fd);

// The tag lines of a JPEG photo from the start of the file (its EXIF segment lies
// within the first 64 KiB after the start marker). Empty when it holds no EXIF.
std::string PhotoTagText(std::string_view jpegStart);

// The start of the open file `fd` PhotoTagText needs.
std::string PhotoStart(int fd);
