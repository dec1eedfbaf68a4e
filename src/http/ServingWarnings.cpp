/*
 * Checks at start whether INDEX_DIR and HTML_DIR can serve, using stat and readdir, and returns
 * one warning line for each problem it finds. A missing INDEX_DIR gives one line; an existing one
 * with no subdirectory holding the keyword list gives another. A missing HTML_DIR gives a line and
 * ends the checks. Otherwise the start page and Result.html each add a line when they are not
 * regular files. Settings that pass every check yield an empty vector.
 */
#include "http/ServingWarnings.h"

#include <dirent.h>
#include <sys/stat.h>

#include "http/HtmlFiles.h"
#include "indexfiles/IndexFileNames.h"
#include "shell/ProgramPaths.h"

namespace {

bool isDirectory(const std::string& path) {
    struct stat info {};
    // An empty path stands for the current directory, because stat fails on "".
    return ::stat(path.empty() ? "." : path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// True when a directory under `indexRoot` that a search reads (one whose name does
// not begin with '.') holds a keyword list.
bool holdsIndex(const std::string& indexRoot) {
    DIR* dir = ::opendir(indexRoot.empty() ? "." : indexRoot.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        // Skips ".", ".." and hidden entries, which a search does not read.
        if (entry->d_name[0] == '.') continue;
        // The entry name is appended to indexRoot as it is, so indexRoot must already end in a
        // separator. A plain file among the entries simply fails this test.
        if (isFile(indexRoot + entry->d_name + "/" + kKeywordListFileName)) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

std::string quoted(const std::string& path) {
    return "\"" + path + "\"";
}

}  // namespace

std::vector<std::string> ServingWarnings(const TGatewaySettings& settings) {
    std::vector<std::string> lines;
    // Only holdsIndex needs the form with the trailing separator; the messages quote INDEX_DIR as
    // configured.
    const std::string indexRoot = AddTrailingBackslash(settings.INDEX_DIR);
    if (!isDirectory(settings.INDEX_DIR)) {
        lines.push_back("Warning: INDEX_DIR " + quoted(settings.INDEX_DIR) +
                        " does not exist; searches find nothing");
    } else {
        if (!holdsIndex(indexRoot)) {
            lines.push_back("Warning: INDEX_DIR " + quoted(settings.INDEX_DIR) +
                            " holds no index (no directory with " + kKeywordListFileName +
                            "); searches find nothing");
        }
    }

    if (!isDirectory(settings.HTML_DIR)) {
        lines.push_back("Warning: HTML_DIR " + quoted(settings.HTML_DIR) +
                        " does not exist; no page can be served");
        // Without HTML_DIR, both page checks could only repeat the same fault.
        return lines;
    }
    // Each row pairs a path to test with the words a warning uses to name it.
    const std::string pages[][2] = {
        {StartPagePath(settings), "index.html (the start page)"},
        {AddTrailingBackslash(settings.HTML_DIR) + "Result.html",
         "Result.html (the result template)"},
    };
    for (const auto& [path, what] : pages) {
        if (!isFile(path)) {
            lines.push_back("Warning: HTML_DIR " + quoted(settings.HTML_DIR) + " has no " + what);
        }
    }
    return lines;
}
