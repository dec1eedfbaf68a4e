// The worker's listing of archive members, member paths below their archive, and
// which files are archives.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/ArchiveListing.h"
#include "catalogue/ExtractFormats.h"

TEST(ArchiveListing, RoundTripAndDamage) {
    // The three members cover a directory, a negative time, a path holding a NUL byte and a size
    // of 2^40.
    const std::vector<TArchiveMember> members = {
        {"docs/", 0, 1600000000, true, ETextKind::None, ""},
        {"docs/readme.txt", 12, -5, false, ETextKind::Plain, "Read me first"},
        {std::string("odd\0name", 8), 1ull << 40, 0, false, ETextKind::Html, "<p>x</p>"},
    };
    std::string listing;
    for (const TArchiveMember& m : members) AppendArchiveMember(m, listing);
    EXPECT_EQ(ParseArchiveListing(listing), members);
    EXPECT_TRUE(ParseArchiveListing("").empty());

    // Every cut inside a member, and a text kind beyond the known ones, are refused.
    for (std::size_t cut = 1; cut < listing.size(); ++cut) {
        try {
            const auto parsed = ParseArchiveListing(std::string_view(listing).substr(0, cut));
            EXPECT_LT(parsed.size(), members.size()) << cut;
        } catch (const std::runtime_error&) {
        }
    }
    std::string badKind;
    AppendArchiveMember(members[1], badKind);
    badKind[4 + members[1].path.size() + 17] = 9;
    EXPECT_THROW(ParseArchiveListing(badKind), std::runtime_error);
    // Four 0xFF bytes with nothing after them must be refused as well.
    EXPECT_THROW(ParseArchiveListing(std::string("\xFF\xFF\xFF\xFF", 4)), std::runtime_error);
}

TEST(ArchiveListing, MemberPathsStayBelowTheArchive) {
    const struct {
        std::string path, clean;
    } cases[] = {
        {"docs/readme.txt", "docs/readme.txt"},
        {"./docs//readme.txt", "docs/readme.txt"},
        {"../../etc/passwd", "etc/passwd"},
        {"/abs/path", "abs/path"},
        {"a/../b", "a/b"},
        {"dir/", "dir"},
        {"..", ""},
        {"./", ""},
        {"", ""},
        {"...", "..."},
    };
    // Empty and "." parts and doubled slashes are dropped, and so are ".." parts and a leading
    // '/', without being resolved: "a/../b" keeps a and b. A trailing slash is dropped, and "..."
    // stays an ordinary name.
    for (const auto& c : cases) EXPECT_EQ(CleanMemberPath(c.path), c.clean) << c.path;
}

TEST(ArchiveListing, ArchivesByName) {
    const struct {
        std::string name;
        EDocumentFormat format;
    } cases[] = {
        {"a.zip", EDocumentFormat::Archive},     {"a.TAR", EDocumentFormat::Archive},
        {"a.tar.gz", EDocumentFormat::Archive},  {"a.Tar.XZ", EDocumentFormat::Archive},
        {"a.tar.zst", EDocumentFormat::Archive}, {"a.tgz", EDocumentFormat::Archive},
        {"a.7z", EDocumentFormat::Archive},      {"disc.iso", EDocumentFormat::Archive},
        {"a.gz", EDocumentFormat::None},         {"tar.gz", EDocumentFormat::None},
        {".tar.gz", EDocumentFormat::None},      {"a.docx", EDocumentFormat::WordXml},
        {"notes.txt", EDocumentFormat::None},    {"a.tar.txt", EDocumentFormat::None},
    };
    // Suffixes match in any letter case, including the two-part .tar.gz, .tar.xz and .tar.zst. A
    // name that is only the suffix, a plain .gz and a.tar.txt are not archives.
    for (const auto& c : cases) EXPECT_EQ(FileFormatOf(c.name), c.format) << c.name;
}
