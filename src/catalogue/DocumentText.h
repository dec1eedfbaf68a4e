#pragma once
// The text of a document file, as the worker process catalogue-extract reads it:
// PDF through poppler, the zip-based formats (OpenDocument, Office Open XML, EPUB)
// through libarchive and AppendXmlText, RTF through RtfToText.

#include <cstddef>
#include <string>

#include "catalogue/ExtractFormats.h"

// The text of the open file `fd` of `format`, at most `maxBytes` bytes (cut at a
// page or member boundary or inside one). Throws std::runtime_error with the reason
// when the document cannot be read: damaged, encrypted, larger than
// DocumentSizeCap, or none of its text parts found.
std::string DocumentText(int fd, EDocumentFormat format, std::size_t maxBytes);
