/*
 * Lists an index root's non-hidden subdirectories, asking stat about entries the listing gives as
 * unknown or as links, and sorts the names; also checks a single name.
 */
#include "query/IndexDirectories.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

std::vector<std::string> ListIndexDirectories(const std::string& root) {
    bool looked = false;
    return ListIndexDirectories(root, &looked);
}

std::vector<std::string> ListIndexDirectories(const std::string& root, bool* looked) {
    *looked = false;
    std::vector<std::string> names;
    DIR* dir = opendir(root.empty() ? "." : root.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;  // hidden, "." and ".."
        bool isDirectory = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            *looked = true;
            struct stat st {};
            // stat follows links, so a link to a directory counts, and a broken link or a failed
            // stat leaves the entry out.
            isDirectory = stat((root + entry->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (isDirectory) names.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool IsIndexDirectoryName(std::string_view name) {
    constexpr std::size_t kLongestName = 255;
    // The explicit length keeps the NUL in the set; a bare literal would end the view before it.
    return !name.empty() && name.size() <= kLongestName && name.front() != '.' &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}
