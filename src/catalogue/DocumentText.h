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
// An Archive gives ArchiveListingOf instead.
std::string DocumentText(int fd, EDocumentFormat format, std::size_t maxBytes);

// The members of the archive `fd` (zip, tar with any compression libarchive
// reads, 7z, ISO 9660, cpio) as an ArchiveListing.h listing, streamed: at most
// 100,000 members, and the start of text members (1 MiB each, `maxText` in all).
// A damaged archive keeps the members before the damage. Throws
// std::runtime_error when no member can be read.
std::string ArchiveListingOf(int fd, std::size_t maxText);
