#pragma once
// Byte planes of 4-byte list entries. Compressed lists are stored with their
// entries split into planes (all first bytes, then all second bytes, ...), which
// compresses better than the interleaved entries.
//
// With L the length and Q = L / 4, the planed form holds byte k of entry i at
// k*Q + i; the interleaved form holds it at 4*i + k. The last L % 4 bytes belong to
// no entry and are copied unchanged in both directions.

#include <string>
#include <string_view>

// Planes to entries.
std::string MergeBytePlanes(std::string_view s);

// Entries to planes; MergeBytePlanes(SplitBytePlanes(s)) == s for every s.
std::string SplitBytePlanes(std::string_view s);
