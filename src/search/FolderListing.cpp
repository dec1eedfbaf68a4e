/*
 * Lists what lies right below one folder from document records fed one at a time, as raw texts or
 * parsed fields, and cuts folder paths into breadcrumbs. A record whose path is a direct child is
 * kept with its number, date and size. A deeper path yields only its subfolder name. Entries
 * merges files named like a folder into it, then puts the folders before the files, each group
 * sorted by name.
 */
#include "search/FolderListing.h"

#include <algorithm>

#include "text/AsciiCase.h"

namespace {

constexpr std::string_view kSeparators = "/\\";

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// ASCII letters without case first, then the bytes, so the order is total.
bool nameBefore(const TFolderEntry& a, const TFolderEntry& b) {
    const auto folded = [](char x, char y) { return AsciiToLower(x) < AsciiToLower(y); };
    // "b" comes before "C" since 'b' < 'c'; "Apple" and "apple" tie when folded, and then "Apple"
    // goes first because 'A' is below 'a'.
    if (std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                     folded))
        return true;
    if (std::lexicographical_compare(b.name.begin(), b.name.end(), a.name.begin(), a.name.end(),
                                     folded))
        return false;
    return a.name < b.name;
}

void carryRecord(TFolderEntry& entry, std::int32_t number, const TDocumentFields& fields) {
    entry.document = number;
    entry.dosDateTime = fields.dosDateTime;
    entry.size = fields.size;
}

}  // namespace

std::string NormalizeFolderPath(std::string_view folder) {
    // Drops trailing separators while another separator stays before the last byte: "C:\Docs\"
    // becomes "C:\Docs", but "C:\" or "/" keeps its separator.
    while (!folder.empty() && isSeparator(folder.back()) &&
           folder.find_first_of(kSeparators) < folder.size() - 1) {
        folder.remove_suffix(1);
    }
    return std::string(folder);
}

std::vector<TFolderCrumb> FolderCrumbs(std::string_view folder) {
    const std::string path = NormalizeFolderPath(folder);
    // An empty first crumb stands for the list of all roots. Then come the root with its separator
    // and each component paired with the path up to its end; doubled separators add nothing.
    std::vector<TFolderCrumb> crumbs{{}};
    if (path.empty()) return crumbs;
    const std::size_t rootEnd = path.find_first_of(kSeparators);
    if (rootEnd == std::string::npos) {
        crumbs.push_back({path, path});
        return crumbs;
    }
    crumbs.push_back({path.substr(0, rootEnd + 1), path.substr(0, rootEnd + 1)});
    std::size_t from = rootEnd + 1;
    while (from < path.size()) {
        std::size_t end = path.find_first_of(kSeparators, from);
        if (end == std::string::npos) end = path.size();
        if (end > from) crumbs.push_back({path.substr(from, end - from), path.substr(0, end)});
        from = end + 1;
    }
    return crumbs;
}

TFolderListing::TFolderListing(std::string_view folder)
    : folder_(NormalizeFolderPath(folder)),
      endsWithSeparator_(!folder_.empty() && isSeparator(folder_.back())) {}

void TFolderListing::Add(std::int32_t number, std::string_view text) {
    // The path opens the text, so a record outside the folder is passed by
    // comparing bytes; its fields are read only for a name right below the folder.
    if (text.size() < kDocumentTextMinSize || text.compare(0, folder_.size(), folder_) != 0) return;
    // The path is the text without its fixed-size trailer; the fields are parsed from the whole
    // text only in addBelow.
    const std::size_t pathSize =
        text.size() >= kDocumentTextTrailerSize ? text.size() - kDocumentTextTrailerSize : 0;
    add({number, text.substr(0, pathSize), text, nullptr});
}

void TFolderListing::Add(std::int32_t number, const TDocumentFields& fields) {
    add({number, fields.path, {}, &fields});
}

void TFolderListing::add(const TRecord& record) {
    const std::string_view path = record.path;
    // With no folder, "C:\Docs\a.txt" adds the folder "C:\", while a path that is only a root or
    // has no separator is added as the record itself.
    if (folder_.empty()) {
        if (path.empty()) return;
        found_ = true;
        const std::size_t rootEnd = path.find_first_of(kSeparators);
        if (rootEnd != std::string_view::npos && rootEnd + 1 < path.size()) {
            addBelow(path.substr(0, rootEnd + 1), 0, nullptr);
        } else {
            addBelow(path, 0, &record);
        }
        return;
    }
    if (!path.starts_with(folder_)) return;
    // The folder's own record only shows that the folder exists; it is not listed.
    if (path.size() == folder_.size()) {
        found_ = true;
        return;
    }
    std::size_t restAt = folder_.size();
    if (!endsWithSeparator_) {
        // Otherwise the next byte must be a separator, so the folder "C:\Doc" does not take
        // "C:\Docs\x".
        if (!isSeparator(path[restAt])) return;
        ++restAt;
    }
    found_ = true;
    const std::size_t end = path.find_first_of(kSeparators, restAt);
    if (end == std::string_view::npos) {
        addBelow(path, restAt, &record);
    } else {
        addBelow(path.substr(0, end), restAt, nullptr);
    }
}

void TFolderListing::addBelow(std::string_view path, std::size_t nameAt, const TRecord* record) {
    const std::string_view name = path.substr(nameAt);
    if (name.empty()) return;
    // Documents come in walk order, so many in a row lie below the same name.
    if (record == nullptr && name == lastFolder_) return;
    std::optional<TDocumentFields> parsed;
    const TDocumentFields* fields = nullptr;
    if (record != nullptr) {
        if (record->fields == nullptr) {
            parsed = ParseDocumentText(record->text);
            // A raw text that does not parse drops the record.
            if (!parsed) return;
        }
        fields = record->fields != nullptr ? record->fields : &*parsed;
    }
    // An implied subfolder (no fields) and a record flagged 'D' both go to the folder map. A
    // folder takes the fields of the first record for it while its document number is still
    // negative.
    if (fields == nullptr || fields->flag == 'D') {
        auto it = folders_.find(name);
        if (it == folders_.end()) {
            TFolderEntry entry;
            entry.name = name;
            entry.path = path;
            entry.isFolder = true;
            it = folders_.emplace(entry.name, std::move(entry)).first;
        }
        if (fields != nullptr && it->second.document < 0)
            carryRecord(it->second, record->number, *fields);
        lastFolder_ = it->first;
        return;
    }
    TFolderEntry entry;
    entry.name = name;
    entry.path = path;
    carryRecord(entry, record->number, *fields);
    files_.push_back(std::move(entry));
}

std::vector<TFolderEntry> TFolderListing::Entries() const& {
    return ordered(folders_, files_);
}

std::vector<TFolderEntry> TFolderListing::Entries() && {
    return ordered(std::move(folders_), std::move(files_));
}

std::vector<TFolderEntry> TFolderListing::ordered(
    std::map<std::string, TFolderEntry, std::less<>> folders, std::vector<TFolderEntry> all) {
    std::vector<TFolderEntry> entries;
    entries.reserve(folders.size() + all.size());
    std::vector<TFolderEntry> files;
    for (TFolderEntry& file : all) {
        // A file named like a folder is merged into it, giving its number, date and size if the
        // folder has none, and is not listed on its own.
        const auto folder = folders.find(file.name);
        if (folder == folders.end()) {
            files.push_back(std::move(file));
        } else if (folder->second.document < 0) {
            folder->second.document = file.document;
            folder->second.dosDateTime = file.dosDateTime;
            folder->second.size = file.size;
        }
    }
    all.clear();
    for (auto& [name, entry] : folders) entries.push_back(std::move(entry));
    // The map is in byte order, so folders are sorted again by the folded order.
    std::sort(entries.begin(), entries.end(), nameBefore);
    std::stable_sort(files.begin(), files.end(), nameBefore);
    entries.insert(entries.end(), std::make_move_iterator(files.begin()),
                   std::make_move_iterator(files.end()));
    return entries;
}
