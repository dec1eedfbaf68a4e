// The catalogues under an index root: which directories count, their names, and
// that a request's name finds only one of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "search/CatalogueDirectory.h"

#include "../support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// "a" stays listed even though its INDEX.IDX cannot be read, showing its directory as the name and
// an empty medium. The hidden directory and the plain file are left out. "link" follows the
// symlink and shows b's index. Listing is in name order.
TEST(CatalogueDirectory, ListsIndexDirectoriesOnly) {
    TTempDir root("gate-catalogues");
    fs::create_directories(root.Path() / "b");
    WriteFile(root.Path() / "b" / "INDEX.IDX", "IndexName=Bee\r\nMediumType=DVD\r\n");
    fs::create_directories(root.Path() / "a" / "INDEX.IDX");  // unreadable: a directory
    fs::create_directories(root.Path() / ".hidden");
    WriteFile(root.Path() / "plain.txt", "not a catalogue");
    fs::create_directory_symlink(root.Path() / "b", root.Path() / "link");
    const std::string indexRoot = root.Path().string() + "/";

    std::string listed;
    for (const TCatalogue& c : ReadCatalogues(indexRoot)) {
        listed += c.directory + "=" + c.ShownName() + "/" + c.info.MediumType + " ";
    }
    EXPECT_EQ(listed, "a=a/ b=Bee/DVD link=Bee/DVD ");

    // A lookup finds nothing for an empty name, dot names, hidden or non-directory entries, any
    // name with a separator, or a name in the wrong case such as "B".
    for (const char* name : {"", ".", "..", ".hidden", "plain.txt", "b/", "/b", "b/..", "B"}) {
        EXPECT_FALSE(FindCatalogue(indexRoot, name)) << name;
    }
    ASSERT_TRUE(FindCatalogue(indexRoot, "link"));
    EXPECT_EQ(FindCatalogue(indexRoot, "link")->info.IndexName, "Bee");
    // A root that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(ReadCatalogues(indexRoot + "missing/").empty());
}

}  // namespace
