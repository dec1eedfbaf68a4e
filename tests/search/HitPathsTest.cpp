/*
 * Follows a stored hit path through the display chain: DisplayPath puts the disc's drive letter in
 * place, CutDisplayPath cuts the path at the first '*' that separates an archive from its member,
 * and DisplayDirectory takes the folder. It also checks how FileLink and PercentEncodePath build
 * the file: link, so that a path cannot end the link's target or its attribute early.
 */
#include <gtest/gtest.h>

#include <string>

#include "search/HitPaths.h"

// A drive letter is replaced whatever its case (d:). UNC and Unix paths keep their form. Only the
// first '*' cuts: "a.tar*b*c" becomes "a.tar". An empty letter keeps the stored drive, and "*a"
// cuts down to nothing.
TEST(HitPaths, DriveLetterOfTheDiscAndTheArchiveCut) {
    struct TCase {
        std::string stored, letter, display, cut, directory;
    };
    const TCase cases[] = {
        {"D:\\a\\b.zip*c.txt", "E", "E:\\a\\b.zip*c.txt", "E:\\a\\b.zip", "E:\\a"},
        {"d:\\x.txt", "E", "E:\\x.txt", "E:\\x.txt", "E:\\"},
        {"\\\\srv\\x\\y.txt", "E", "\\\\srv\\x\\y.txt", "\\\\srv\\x\\y.txt", "\\\\srv\\x"},
        {"/home/u/a.tar*b*c", "E", "/home/u/a.tar*b*c", "/home/u/a.tar", "/home/u"},
        {"C:\\Docs\\a.txt", "", "C:\\Docs\\a.txt", "C:\\Docs\\a.txt", "C:\\Docs"},
        {"*a", "", "*a", "", ""},
        {"", "E", "", "", ""},
    };
    // Each row runs the three calls in the order the result page chains them, feeding each result
    // into the next call.
    for (const TCase& c : cases) {
        const std::string display = DisplayPath(c.stored, c.letter);
        EXPECT_EQ(display, c.display) << c.stored;
        EXPECT_EQ(CutDisplayPath(display), c.cut) << c.stored;
        EXPECT_EQ(DisplayDirectory(CutDisplayPath(display)), c.directory) << c.stored;
    }
}

// A root or drive keeps its separator ("C:\\", "/", "\\\\", "C:"), and a ':' found last is kept as
// well ("x/y\\z:"). A trailing '/' in "dir/" is dropped. A bare name has no folder and gives "".
TEST(HitPaths, DirectoryKeepsRootsAndDrives) {
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\a.txt", "C:\\"}, {"a.txt", ""},     {"C:a.txt", "C:"},       {"/a.txt", "/"},
        {"\\a.txt", "\\"},     {"\\\\a", "\\\\"}, {"x/y\\z:w", "x/y\\z:"}, {"dir/", "dir"},
    };
    for (const auto& [path, directory] : cases)
        EXPECT_EQ(DisplayDirectory(path), directory) << path;
}

// The href is "file:" followed by the percent-encoded target, and the label is HTML-escaped. The
// third argument adds target="_blank". A '"' in the target becomes %22 and cannot close the
// attribute, while '=' stays as it is.
TEST(HitPaths, FileLinksEscapeTargetAndLabel) {
    EXPECT_EQ(FileLink("C:\\a b.txt", "C:\\a b", true),
              "<a href=\"file:C:\\a%20b.txt\"  target=\"_blank\">C:\\a b</a>");
    EXPECT_EQ(FileLink("C:\\a.txt", "C:\\a", false), "<a href=\"file:C:\\a.txt\">C:\\a</a>");
    EXPECT_EQ(FileLink("x\" onclick=\"y", "<i>&", false),
              "<a href=\"file:x%22%20onclick=%22y\">&lt;i&gt;&amp;</a>");
}

// The browser must open exactly the stored file: a '#' or '?' would end the path,
// a '%' start an escape.
TEST(HitPaths, LinkTargetsArePercentEncoded) {
    const struct {
        std::string path;
        std::string encoded;
    } cases[] = {
        {"/srv/a#b 100%.txt", "/srv/a%23b%20100%25.txt"},
        {"/srv/why?.txt", "/srv/why%3F.txt"},
        {"/home/\xc3\xbc"
         "bersicht.txt",
         "/home/%C3%BCbersicht.txt"},
        {"C:\\D\\x~y_z-1.2(3)+,;=@!$*", "C:\\D\\x~y_z-1.2(3)+,;=@!$*"},
        {"a&b'c<d>e\"f`g{h}i|j^k[l]", "a%26b%27c%3Cd%3Ee%22f%60g%7Bh%7Di%7Cj%5Ek%5Bl%5D"},
        {std::string("\x01\x7f\xff", 3), "%01%7F%FF"},
    };
    // The hex digits are upper case. Backslash, '/', ':', letters, digits and the punctuation of
    // the fourth case pass unchanged. Every byte of 0x80 or above and every control byte is
    // encoded one byte at a time.
    for (const auto& c : cases) EXPECT_EQ(PercentEncodePath(c.path), c.encoded) << c.path;
}
