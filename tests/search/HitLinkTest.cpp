// The one decision of where a hit's file link leads: LINK_MAP, then SERVE_FILES
// for files inside the catalogue's root, else the file: link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

#include "../support/TempDir.h"
#include "indexfiles/IndexInfo.h"
#include "search/HitLink.h"
#include "search/LinkMap.h"
#include "search/ServedFiles.h"

namespace fs = std::filesystem;

namespace {

// INDEX/disk1 scanned from root/ (reached through a link, so the root is resolved),
// with a file outside the root beside it.
class HitLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path real = dir_.Path() / "real-root";
        fs::create_directories(real / "sub");
        fs::create_directories(real / "folder");
        fs::create_directories(dir_.Path() / "INDEX" / "disk1");
        fs::create_symlink(real, dir_.Path() / "root");
        WriteFile(real / "a.txt", "a");
        WriteFile(real / "sub" / "b c#.txt", "b");
        WriteFile(dir_.Path() / "outside.txt", "secret");
        fs::create_symlink(dir_.Path() / "outside.txt", real / "leaves");
        fs::create_symlink(real / "a.txt", real / "stays");
        ASSERT_EQ(::mkfifo((real / "pipe").c_str(), 0600), 0);
        TIndexInfo info;
        info.RootDir = (dir_.Path() / "root").string();
        WriteIndexInfo((dir_.Path() / "INDEX" / "disk1" / "INDEX.IDX").string(), info);
        settings_.INDEX_DIR = (dir_.Path() / "INDEX").string();
    }
    std::string Root() const { return (dir_.Path() / "root").string(); }

    TTempDir dir_{"gate-hitlink"};
    TGatewaySettings settings_;
};

TEST_F(HitLinkTest, ServedOnlyInsideTheRoot) {
    settings_.SERVE_FILES = true;
    const std::string root = Root();
    const struct {
        std::string catalogue;
        std::int64_t document;
        std::string path;
        std::string target;
    } cases[] = {
        {"disk1", 0, root + "/a.txt", "file?catalogue=disk1&doc=0"},
        {"disk1", 7, root + "/sub/b c#.txt", "file?catalogue=disk1&doc=7"},
        {"disk1", 3, root + "/stays", "file?catalogue=disk1&doc=3"},
        // Leaving the root, not a regular file, gone, relative: the file: link.
        {"disk1", 1, root + "/leaves", "file:" + root + "/leaves"},
        {"disk1", 1, root + "/../outside.txt", "file:" + root + "/../outside.txt"},
        {"disk1", 1, root + "/folder", "file:" + root + "/folder"},
        {"disk1", 1, root + "/pipe", "file:" + root + "/pipe"},
        {"disk1", 1, root + "/gone.txt", "file:" + root + "/gone.txt"},
        {"disk1", 1, root, "file:" + root},
        {"disk1", 1, "a.txt", "file:a.txt"},
        // No document number, or no such catalogue.
        {"disk1", -1, root + "/a.txt", "file:" + root + "/a.txt"},
        {"disk2", 0, root + "/a.txt", "file:" + root + "/a.txt"},
        {"../INDEX/disk1", 0, root + "/a.txt", "file:" + root + "/a.txt"},
        {".hidden", 0, root + "/a.txt", "file:" + root + "/a.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HitLinkTarget(settings_, c.catalogue, c.document, c.path), c.target) << c.path;
    }
    settings_.SERVE_FILES = false;
    EXPECT_EQ(HitLinkTarget(settings_, "disk1", 0, root + "/a.txt"), "file:" + root + "/a.txt");
}

// The served file is opened by its resolved path with no link followed: a folder
// on that path swapped for a link after the check (here: the root's own link,
// or a folder below it) fails the open instead of leading out of the root.
TEST_F(HitLinkTest, ResolvedPathsOpenWithoutFollowingLinks) {
    const fs::path real = fs::canonical(dir_.Path() / "real-root");
    fs::create_symlink(real / "sub", real / "sub-link");
    const struct {
        std::string path;
        int error;  // 0: opens
    } cases[] = {
        {(real / "a.txt").string(), 0},
        {(real / "sub" / "b c#.txt").string(), 0},
        {Root() + "/a.txt", ENOTDIR},
        {(real / "sub-link" / "b c#.txt").string(), ENOTDIR},
        {(real / "stays").string(), ELOOP},
        {(real / "gone.txt").string(), ENOENT},
        {"a.txt", EINVAL},
        {std::string("/tmp\0/a", 8), EINVAL},
    };
    for (const auto& c : cases) {
        errno = 0;
        const int fd = OpenResolvedPath(c.path);
        const int error = fd < 0 ? errno : 0;
        if (fd >= 0) ::close(fd);
        EXPECT_EQ(error, c.error) << c.path;
    }
}

// Links are followed when they belong to the superuser or to the owner of what
// they lead to: one put in place of the root by another user is not.
TEST_F(HitLinkTest, LinksOfOtherUsersAreFollowedOnlyToTheirOwnFiles) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs to give files to another user";
    constexpr uid_t kOther = 65534;
    const fs::path real = fs::canonical(dir_.Path() / "real-root");
    const fs::path own = dir_.Path() / "others";
    fs::create_directories(own);
    ASSERT_EQ(::chown(own.c_str(), kOther, kOther), 0);
    const struct {
        const char* link;
        fs::path target;
        bool followed;
    } cases[] = {
        {"to-root-files", real, false},
        {"to-own-files", own, true},
    };
    for (const auto& c : cases) {
        const fs::path link = dir_.Path() / c.link;
        fs::create_symlink(c.target, link);
        ASSERT_EQ(::lchown(link.c_str(), kOther, kOther), 0);
        EXPECT_EQ(ResolveRoot(link.string()).has_value(), c.followed) << c.link;
        EXPECT_EQ(ResolveRoot(link.string() + "/.").has_value(), c.followed) << c.link;
    }
    // The superuser's own links, as the fixture's root, are followed.
    EXPECT_EQ(ResolveRoot(Root()), real.string());
    EXPECT_EQ(ResolveRoot(Root() + "/sub/../folder/"), (real / "folder").string());
    EXPECT_FALSE(ResolveRoot(Root() + "/a.txt/"));
}

TEST_F(HitLinkTest, LinkMapComesFirstAndEncodesTheRest) {
    settings_.SERVE_FILES = true;
    settings_.LinkMap = std::make_shared<TLinkMap>(
        TLinkMap::Parse("/srv/share/=smb://nas/share/\n/data/=https://files.example.org/\n" +
                        Root() + "/sub/=http://mapped/\n/rel/=\n/docs/=docs\n"));
    EXPECT_EQ(HitLinkTarget(settings_, "disk1", 0, "/srv/share/a b/c#d%.txt"),
              "smb://nas/share/a%20b/c%23d%25.txt");
    EXPECT_EQ(HitLinkTarget(settings_, "disk1", 0, "/data/\xc3\xbc?.pdf"),
              "https://files.example.org/%C3%BC%3F.pdf");
    EXPECT_EQ(HitLinkTarget(settings_, "disk1", 7, Root() + "/sub/b c#.txt"),
              "http://mapped/b%20c%23.txt");
    EXPECT_EQ(HitLinkTarget(settings_, "disk1", 0, Root() + "/a.txt"),
              "file?catalogue=disk1&doc=0");
    EXPECT_EQ(HitLinkTarget(settings_, "disk1", 0, "/other/x"), "file:/other/x");
    // Relative links: a name with ':' never becomes a scheme.
    EXPECT_EQ(HitLinkTarget(settings_, "disk1", 0, "/rel/javascript:alert(1)"),
              "./javascript:alert(1)");
    EXPECT_EQ(HitLinkTarget(settings_, "disk1", 0, "/rel/a/b:c"), "a/b:c");
    EXPECT_EQ(HitLinkTarget(settings_, "disk1", 0, "/docs/:x"), "./docs:x");
    EXPECT_EQ(HitLinkTarget(settings_, "disk1", 0, "/docs//:x"), "docs/:x");
}

TEST(ServedFiles, CatalogueNamesAndUrls) {
    const struct {
        std::string name;
        bool valid;
    } names[] = {
        {"disk1", true},
        {"Disk one & more", true},
        {"", false},
        {".", false},
        {"..", false},
        {".hidden", false},
        {"a/b", false},
        {std::string("a\0b", 3), false},
        {std::string(255, 'x'), true},
        {std::string(256, 'x'), false},
    };
    for (const auto& n : names) EXPECT_EQ(IsCatalogueName(n.name), n.valid) << n.name;
    EXPECT_EQ(ServedFileUrl("Disk one&x=1+2", 12), "file?catalogue=Disk%20one%26x%3D1%2B2&doc=12");

    EXPECT_TRUE(LiesBelow("/srv", "/srv/a"));
    EXPECT_TRUE(LiesBelow("/", "/a"));
    EXPECT_FALSE(LiesBelow("/srv", "/srv"));
    EXPECT_FALSE(LiesBelow("/srv", "/srvx/a"));
    EXPECT_FALSE(LiesBelow("/", "/"));
    EXPECT_FALSE(LiesBelow("", "/a"));
}

}  // namespace
