#pragma once
// Every record of DOC_FAN.IDX in file order (layout in DocumentListFile.h), read
// front to back without the block table: for listing a whole catalogue, where the
// reader's lookup by number would read each block many times.
//
// A record is 04, its text up to the next byte 01..04, which must be 03, the
// number (W bytes, little-endian) and 01. Bytes that do not form a record are
// skipped up to the next 04, so a damaged file yields the records that are whole.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Called once per record; returning false ends the walk.
using TDocumentRecordVisit = std::function<bool(std::int32_t number, std::string_view text)>;

// Visits the records of `bytes`, which begins at a record's first byte or at
// bytes to skip. Unless `atEnd`, a record cut by the end of `bytes` is left for the
// next call. Returns the count of bytes taken; the rest starts the next call.
// `numberWidth` is clamped to 2..4.
std::size_t WalkDocumentRecords(std::string_view bytes, int numberWidth, bool atEnd,
                                const TDocumentRecordVisit& visit);

// Visits the records of the open document list `fd` (read by position, in chunks,
// so memory stays small whatever its size). A text longer than 1 MiB is skipped.
// Throws EInOutError (naming `shownName`) when a read fails.
void WalkDocumentList(int fd, const std::string& shownName, int numberWidth,
                      const TDocumentRecordVisit& visit);
