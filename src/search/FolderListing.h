#pragma once
// One folder of a catalogue, gathered from its document records. A catalogue
// stores full paths ('/' or '\' between names, e.g. "/srv/share/a.txt" or
// "C:\Docs\a.txt"); a folder is a path prefix that ends before a separator.
// A folder's entries are the names one level below it: a document there, or a
// name that has documents below it (a folder without its own record, such as the
// members of an archive).
//
// The top of a catalogue, the empty folder, holds the roots: a path's text up to
// and including its first separator ("/", "C:\"), or a path without one.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "indexfiles/DocumentText.h"

struct TFolderEntry {
    std::string name;  // as shown: the name below the folder, or a root
    std::string path;  // the full stored path
    bool isFolder = false;
    // The document's record, when it has one: number, packed date-time, size.
    std::int32_t document = -1;
    std::uint32_t dosDateTime = 0;
    std::uint32_t size = 0;
};

// A step of the way down to a folder: the catalogue's top (empty path), each
// root and each folder on the way, the folder itself last.
struct TFolderCrumb {
    std::string name;
    std::string path;
};

// `folder` with separators at its end removed, except the one that ends a root
// ("/tmp/" gives "/tmp", "/" and "C:\" stay).
std::string NormalizeFolderPath(std::string_view folder);

// The steps from the top down to the normalized `folder`; the first has an empty
// name and path.
std::vector<TFolderCrumb> FolderCrumbs(std::string_view folder);

class TFolderListing {
  public:
    // Gathers the entries of `folder` (normalized here).
    explicit TFolderListing(std::string_view folder);

    // Takes the record `text` of document `number` (the document list's text).
    // Quick for records outside the folder.
    void Add(std::int32_t number, std::string_view text);
    // The same for fields already parsed.
    void Add(std::int32_t number, const TDocumentFields& fields);

    const std::string& Folder() const { return folder_; }
    // True when a record lies at or below the folder: the folder exists.
    bool Found() const { return found_; }

    // Folders, then files, each in ASCII order of their names ignoring case (then
    // by bytes); a name with a record of its own and documents below it shows as a
    // folder that carries the record.
    // Taken from an expiring listing, the entries are moved, not copied: a folder
    // of many long names is held once.
    std::vector<TFolderEntry> Entries() const&;
    std::vector<TFolderEntry> Entries() &&;

  private:
    // A record as it arrived: its path, and its text, parsed only when the record
    // is an entry of the folder (or its fields, already parsed).
    struct TRecord {
        std::int32_t number;
        std::string_view path;
        std::string_view text;
        const TDocumentFields* fields;
    };
    void add(const TRecord& record);
    // The entries in their order: `files` whose name is a folder's give it their
    // record.
    static std::vector<TFolderEntry> ordered(
        std::map<std::string, TFolderEntry, std::less<>> folders, std::vector<TFolderEntry> files);
    // The name that starts at `nameAt` of `path`, with its record when it has one
    // (else it is a folder with documents below it).
    void addBelow(std::string_view path, std::size_t nameAt, const TRecord* record);

    std::string folder_;
    bool endsWithSeparator_ = false;
    bool found_ = false;
    std::map<std::string, TFolderEntry, std::less<>> folders_;
    std::string lastFolder_;  // the name of the folder met last
    std::vector<TFolderEntry> files_;
};
