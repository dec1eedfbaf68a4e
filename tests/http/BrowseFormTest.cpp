// The fields of a browse request and the folder paths it refuses.
#include <gtest/gtest.h>

#include <string>

#include "http/BrowseForm.h"

using namespace std::string_literals;

namespace {

// Each row parses one query and checks all four fields. The query goes into every failure message,
// so a failing row names itself. A start that is negative, has trailing junk or overflows leaves
// start at 0. "%31%32" gives 12, which shows that escapes are decoded before the number is read.
// hasPath tells "path=" (present and empty) apart from no path field. A bare "path" with no '='
// also counts as present.
TEST(BrowseForm, Fields) {
    const struct {
        std::string query;
        const char* catalogue;
        std::string path;
        bool hasPath;
        std::int64_t start;
    } cases[] = {
        {"catalogue=disk1&path=%2Fsrv%2Fa+b&start=200", "disk1", "/srv/a b", true, 200},
        {"path=&catalogue=x", "x", "", true, 0},
        {"catalogue=x", "x", "", false, 0},
        // The first field of a name counts; names are exact.
        {"catalogue=a&catalogue=b&Catalogue=c&mycatalogue=d", "a", "", false, 0},
        {"start=-5", "", "", false, 0},
        {"start=12x", "", "", false, 0},
        {"start=99999999999999999999", "", "", false, 0},
        {"start=%31%32", "", "", false, 12},
        {"path=%00a", "", "\0a"s, true, 0},
        {"path=%FF%FE", "", "\xFF\xFE", true, 0},
        {"&&=&path", "", "", true, 0},
        {"", "", "", false, 0},
    };
    for (const auto& c : cases) {
        // The row's expected catalogue is a C string and is compared by value against the parsed
        // field.
        const TBrowseForm form = ParseBrowseForm(c.query);
        EXPECT_EQ(form.catalogue, c.catalogue) << c.query;
        EXPECT_EQ(form.path, c.path) << c.query;
        EXPECT_EQ(form.hasPath, c.hasPath) << c.query;
        EXPECT_EQ(form.start, c.start) << c.query;
    }
}

// A non-empty reason from BrowsePathProblem means the path is refused. Only a whole ".." component
// is refused ("..b" passes), and both '/' and '\\' act as separators. Bytes that are not UTF-8
// pass, but an embedded NUL is refused. kLongestBrowsePath is the longest length accepted; one
// byte more is refused.
TEST(BrowseForm, PathProblems) {
    const struct {
        std::string path;
        bool refused;
    } cases[] = {
        {"/srv/share", false},
        {"C:\\Docs", false},
        {"\xC3\x28 not UTF-8", false},
        {"/a/..b/c", false},
        {"/a/../etc", true},
        {"..", true},
        {"C:\\a\\..", true},
        {"/a\0b"s, true},
        {std::string(kLongestBrowsePath, 'a'), false},
        {std::string(kLongestBrowsePath + 1, 'a'), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!BrowsePathProblem(c.path).empty(), c.refused) << c.path;
    }
}

}  // namespace
