#pragma once
// The index directories that produced the hits of one search, held open (an
// index snapshot each, indexfiles/IndexSnapshot.h), so that what is read for a
// hit later, its content extract, comes from the same index as the hit even when
// a rescan has replaced the directory since. Found by the text of hit field 9.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "indexfiles/IndexSnapshot.h"

class THitIndexes {
  public:
    // Directory handles held at most; beyond them a directory is remembered by
    // path and identity (device, inode) only and opened again when asked for, so
    // one search over a root of many indexes holds few descriptors. (An identity
    // can come back only for a directory made after this one was removed.)
    static constexpr std::size_t kMaxHeld = 32;

    // Records the directory of hits whose field 9 reads `hitName`. Two
    // directories whose names read the same there (a '|' shown as '?') give
    // neither: no hit could tell which is its own.
    void Add(const std::string& hitName, const std::shared_ptr<const TIndexSnapshot>& snapshot);

    // The directory of hits whose field 9 reads `hitName`, as it was when they
    // were found; null when there is none, when the name is ambiguous, or when a
    // directory no longer held has been replaced since.
    std::shared_ptr<const TIndexSnapshot> Find(std::string_view hitName) const;

    std::size_t Count() const { return entries_.size(); }

  private:
    struct TEntry {
        std::shared_ptr<const TIndexSnapshot> held;  // null beyond kMaxHeld
        std::string path;
        std::pair<std::uint64_t, std::uint64_t> identity;
        bool ambiguous = false;
    };
    std::map<std::string, TEntry, std::less<>> entries_;
    std::size_t held_ = 0;
};
