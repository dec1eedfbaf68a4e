#pragma once
// The text of a document file, as the worker process catalogue-extract reads it:
// PDF through poppler, the zip-based formats (OpenDocument, Office Open XML, EPUB)
// through libarchive and AppendXmlText, RTF through RtfToText; and the members of
// archives through libarchive.

#include <cstddef>
#include <string>

#include "catalogue/ExtractFormats.h"

// The text of the open file `fd` of `format`, at most `maxBytes` bytes (cut at a
// page or member boundary or inside one). Throws std::runtime_error with the reason
// when the document cannot be read: damaged, encrypted, larger than
// DocumentSizeCap, or none of its text parts found.
// An Archive gives ArchiveListingOf instead; Audio and Photo their tag lines
// (DocumentTags.h).
// `archiveDepth`: the levels of archives whose members are listed (ArchiveListingOf).
std::string DocumentText(int fd, EDocumentFormat format, std::size_t maxBytes,
                         unsigned archiveDepth = 1);

// The members of the archive `fd` (zip, tar with any compression libarchive
// reads, 7z, ISO 9660, cpio) as an ArchiveListing.h listing, streamed: at most
// 100,000 members, and the start of text members (1 MiB each, `maxText` in all).
// A damaged archive keeps the members before the damage. With `depth` above 1 the
// members of an archive member ("inner.zip", "x.tar.gz", not "x.jar") follow it
// as "inner.zip/path", streamed from the outer one, down to `depth` levels; at
// most 256 MiB are read of each such member, and a nested archive that cannot
// be read keeps its name only. Throws std::runtime_error when no member of the
// archive itself can be read.
std::string ArchiveListingOf(int fd, std::size_t maxText, unsigned depth = 1);
