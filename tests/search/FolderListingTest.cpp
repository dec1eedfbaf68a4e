// One folder of a catalogue gathered from document records: which names lie one
// level below it, folders before files, and the steps down to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/FolderListing.h"

namespace {

struct TDoc {
    const char* path;
    char flag;
};

// Unix and drive paths, a folder without a record of its own (archive members),
// an archive that is a file with members below it, and names that only share a
// prefix with the folder.
const TDoc kCatalogue[] = {
    {"/srv/share", 'D'},
    {"/srv/share/docs", 'D'},
    {"/srv/share/docs/b.txt", 'F'},
    {"/srv/share/docs/A.txt", 'F'},
    {"/srv/share/docs/sub", 'D'},
    {"/srv/share/docs/sub/deep.txt", 'F'},
    {"/srv/share/docs/pack.tar", 'F'},
    {"/srv/share/docs/pack.tar/inner/x.txt", 'F'},
    {"/srv/share/docs/Zed", 'D'},
    {"/srv/share/docsextra/c.txt", 'F'},
    {"/srv/share/docs2", 'D'},
    {"/srv/share/a.txt", 'F'},
    {"C:\\Data\\r.doc", 'F'},
};

std::string listed(std::string_view folder, bool* found = nullptr) {
    TFolderListing listing(folder);
    std::int32_t number = 0;
    for (const TDoc& doc : kCatalogue) {
        listing.Add(number++, MakeDocumentText(doc.path, 0x21000000u, 7, doc.flag));
    }
    if (found) *found = listing.Found();
    std::string text;
    for (const TFolderEntry& e : listing.Entries()) {
        text += (e.isFolder ? "d:" : "f:") + e.name + "=" + e.path;
        if (e.document >= 0) text += "#" + std::to_string(e.document);
        text += " ";
    }
    return text;
}

TEST(FolderListing, NamesOneLevelBelowTheFolder) {
    const struct {
        const char* folder;
        const char* entries;
        bool found;
    } cases[] = {
        {"", "d:/=/ d:C:\\=C:\\ ", true},
        {"/", "d:srv=/srv ", true},
        {"/srv/share",
         "d:docs=/srv/share/docs#1 d:docs2=/srv/share/docs2#10 d:docsextra=/srv/share/docsextra "
         "f:a.txt=/srv/share/a.txt#11 ",
         true},
        // Trailing separators are dropped; folders first, each sorted ignoring case;
        // the archive shows as a folder that carries its record.
        {"/srv/share/docs/",
         "d:pack.tar=/srv/share/docs/pack.tar#6 d:sub=/srv/share/docs/sub#4 "
         "d:Zed=/srv/share/docs/Zed#8 f:A.txt=/srv/share/docs/A.txt#3 "
         "f:b.txt=/srv/share/docs/b.txt#2 ",
         true},
        {"/srv/share/docs/pack.tar/inner", "f:x.txt=/srv/share/docs/pack.tar/inner/x.txt#7 ", true},
        {"/srv/share/docs/Zed", "", true},
        {"C:\\", "d:Data=C:\\Data ", true},
        {"/srv/sha", "", false},
        {"/srv/share/doc", "", false},
        {"/nowhere", "", false},
    };
    for (const auto& c : cases) {
        bool found = false;
        const std::string entries = listed(c.folder, &found);
        EXPECT_EQ(entries, c.entries) << c.folder;
        EXPECT_EQ(found, c.found) << c.folder;
    }
}

TEST(FolderListing, NormalizedPathsAndCrumbs) {
    const struct {
        const char* folder;
        const char* normalized;
        const char* crumbs;
    } cases[] = {
        {"", "", "|"},
        {"/", "/", "| /=/"},
        {"/tmp/", "/tmp", "| /=/ tmp=/tmp"},
        {"//", "/", "| /=/"},
        {"/a//b", "/a//b", "| /=/ a=/a b=/a//b"},
        {"C:\\Docs\\x", "C:\\Docs\\x", "| C:\\=C:\\ Docs=C:\\Docs x=C:\\Docs\\x"},
        {"C:\\", "C:\\", "| C:\\=C:\\"},
        {"name", "name", "| name=name"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NormalizeFolderPath(c.folder), c.normalized) << c.folder;
        std::string crumbs;
        for (const TFolderCrumb& crumb : FolderCrumbs(c.folder)) {
            crumbs += crumb.path.empty() ? "|" : " " + crumb.name + "=" + crumb.path;
        }
        EXPECT_EQ(crumbs, c.crumbs) << c.folder;
    }
}

TEST(FolderListing, RecordsTooShortOrOutsideAreSkipped) {
    TFolderListing listing("/a");
    listing.Add(0, "/a/x");  // shorter than a record text
    listing.Add(1, "");      // empty
    listing.Add(2, std::string(5000, '/'));
    listing.Add(3, MakeDocumentText("/a/ok", 0, 1, 'F'));
    ASSERT_EQ(listing.Entries().size(), 1u);
    EXPECT_EQ(listing.Entries()[0].name, "ok");
}

}  // namespace
