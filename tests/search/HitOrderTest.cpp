#include "search/HitOrder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SearchPageFixtures.h"

namespace {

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
        EXPECT_EQ(ParseHitSort(HitSortName(c.sort)), c.sort);
    }
}

// The engine's order is rank key, then path: the list below is already in it.
// Each hit names itself by its path.
TEST(HitOrder, EveryOrderKeepsTheEnginesOrderForTies) {
    THitList hits;
    const THitLineParts parts[] = {
        {"/b/content-new", "0", "01.02.2010 10:00:00", "50"},
        {"/a/content-old", "5", "01.02.1999", "700"},
        {"/c/content-same-day", "5", "01.02.2010 10:00:00", "50"},
        {"/d/undated", "7", "garbage", "x"},
        {"/A/name-file", "100", "03.03.2003", "9"},
        {"/e/name-folder", "101", "01.02.2010 09:59:59", "0"},
    };
    for (const auto& p : parts) hits.Add(HitLine(p));
    ASSERT_EQ(hits.Count(), 6u);
    const auto paths = [&](THitSort sort) {
        std::vector<std::string> out;
        for (const std::size_t i : HitOrder(hits, sort))
            out.push_back(THitFields(hits[i]).Field(kHitPath));
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(paths(THitSort::Relevance),
              (V{"/b/content-new", "/a/content-old", "/c/content-same-day", "/d/undated",
                 "/A/name-file", "/e/name-folder"}));
    EXPECT_EQ(paths(THitSort::Names), (V{"/A/name-file", "/e/name-folder", "/b/content-new",
                                         "/a/content-old", "/c/content-same-day", "/d/undated"}));
    EXPECT_EQ(paths(THitSort::Newest), (V{"/b/content-new", "/c/content-same-day", "/e/name-folder",
                                          "/A/name-file", "/a/content-old", "/d/undated"}));
    EXPECT_EQ(paths(THitSort::Oldest), (V{"/a/content-old", "/A/name-file", "/e/name-folder",
                                          "/b/content-new", "/c/content-same-day", "/d/undated"}));
    EXPECT_EQ(paths(THitSort::Largest),
              (V{"/a/content-old", "/b/content-new", "/c/content-same-day", "/A/name-file",
                 "/e/name-folder", "/d/undated"}));
    EXPECT_EQ(paths(THitSort::Smallest),
              (V{"/e/name-folder", "/A/name-file", "/b/content-new", "/c/content-same-day",
                 "/a/content-old", "/d/undated"}));
    EXPECT_EQ(paths(THitSort::Path), (V{"/a/content-old", "/A/name-file", "/b/content-new",
                                        "/c/content-same-day", "/d/undated", "/e/name-folder"}));
}

}  // namespace
