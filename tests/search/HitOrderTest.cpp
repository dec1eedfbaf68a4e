/*
 * Checks two things: how sort names from a request turn into a THitSort, and the index order that
 * HitOrder builds for each sort. Hits come from the shared test fixtures: path, rank, packed DOS
 * date and time, and size. HitOrder returns positions into the hit list, and the test turns them
 * into paths for comparison. The six hits are built so that each sort has to break at least one
 * tie, and the tie must keep the engine's order.
 */
#include "search/HitOrder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SearchPageFixtures.h"

namespace {

// ParseHitSort ignores ASCII case ("NEWEST", "Largest"). An empty value, an unknown word, a
// trailing blank or an embedded NUL all fall back to Relevance instead of failing.
TEST(HitOrder, SortFieldValues) {
    struct Case {
        std::string value;
        THitSort sort;
    };
    const Case cases[] = {
        {"relevance", THitSort::Relevance},
        {"names", THitSort::Names},
        {"NEWEST", THitSort::Newest},
        {"oldest", THitSort::Oldest},
        {"Largest", THitSort::Largest},
        {"smallest", THitSort::Smallest},
        {"path", THitSort::Path},
        {"", THitSort::Relevance},
        {"size", THitSort::Relevance},
        {"path ", THitSort::Relevance},
        {std::string("path\0", 5), THitSort::Relevance},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseHitSort(c.value), c.sort) << c.value;
        // HitSortName of every sort reads back as the same sort, so each sort has a name that
        // ParseHitSort accepts.
        EXPECT_EQ(ParseHitSort(HitSortName(c.sort)), c.sort);
    }
}

// The engine's order is rank, then path: the list below is already in it.
// Each hit names itself by its path.
TEST(HitOrder, EveryOrderKeepsTheEnginesOrderForTies) {
    THitList hits;
    const TTestHit parts[] = {
        {"/b/content-new", 0, PackDosDateTime(2010, 2, 1, 10, 0, 0), 50},
        {"/a/content-old", 5, PackDosDateTime(1999, 2, 1, 0, 0, 0), 700},
        {"/c/content-same-day", 5, PackDosDateTime(2010, 2, 1, 10, 0, 0), 50},
        {"/d/no-size", 7, PackDosDateTime(1990, 1, 1, 0, 0, 0), -1},
        {"/A/name-file", kFileNameRank, PackDosDateTime(2003, 3, 3, 0, 0, 0), 9},
        {"/e/name-folder", kDirectoryNameRank, PackDosDateTime(2010, 2, 1, 9, 59, 59), 0},
    };
    // A size of -1 marks a hit with no size; the Largest and Smallest checks show where such a hit
    // ends up.
    for (const auto& p : parts) AddTestHit(hits, p);
    ASSERT_EQ(hits.Count(), 6u);
    // The lambda maps HitOrder's positions back to paths, so a failing check prints readable names
    // instead of numbers.
    const auto paths = [&](THitSort sort) {
        std::vector<std::string> out;
        for (const std::size_t i : HitOrder(hits, sort)) out.push_back(hits[i].path);
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(paths(THitSort::Relevance),
              (V{"/b/content-new", "/a/content-old", "/c/content-same-day", "/d/no-size",
                 "/A/name-file", "/e/name-folder"}));
    // Both hits whose rank marks a name match (kFileNameRank and kDirectoryNameRank) come first,
    // followed by the content hits. Each group keeps its engine order.
    EXPECT_EQ(paths(THitSort::Names), (V{"/A/name-file", "/e/name-folder", "/b/content-new",
                                         "/a/content-old", "/c/content-same-day", "/d/no-size"}));
    // The two hits from 2010-02-01 10:00:00 tie and stay b before c. The directory hit is one
    // second older, at 09:59:59, so it comes right after them.
    EXPECT_EQ(paths(THitSort::Newest), (V{"/b/content-new", "/c/content-same-day", "/e/name-folder",
                                          "/A/name-file", "/a/content-old", "/d/no-size"}));
    // Oldest does not reverse Newest: the tied hits still come b before c.
    EXPECT_EQ(paths(THitSort::Oldest),
              (V{"/d/no-size", "/a/content-old", "/A/name-file", "/e/name-folder", "/b/content-new",
                 "/c/content-same-day"}));
    // Sizes 700, 50, 50, 9, 0 come first, with the two 50s in engine order. The hit without a size
    // comes last.
    EXPECT_EQ(paths(THitSort::Largest),
              (V{"/a/content-old", "/b/content-new", "/c/content-same-day", "/A/name-file",
                 "/e/name-folder", "/d/no-size"}));
    // The hit without a size is last here too, so a missing size never counts as the smallest.
    EXPECT_EQ(paths(THitSort::Smallest),
              (V{"/e/name-folder", "/A/name-file", "/b/content-new", "/c/content-same-day",
                 "/a/content-old", "/d/no-size"}));
    // Paths are not compared byte by byte. Byte order would put "/A/name-file" first, because 'A'
    // sorts before 'a'. Compared without case, "/a/c" comes before "/a/n".
    EXPECT_EQ(paths(THitSort::Path), (V{"/a/content-old", "/A/name-file", "/b/content-new",
                                        "/c/content-same-day", "/d/no-size", "/e/name-folder"}));
}

}  // namespace
