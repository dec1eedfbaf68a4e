// Postings grouped by keyword, in memory and through spilled runs.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "catalogue/PostingSpool.h"

namespace {

using Lists = std::vector<std::vector<std::uint32_t>>;

Lists Collect(TPostingSpool& spool, std::uint32_t keywordCount) {
    Lists lists;
    spool.ForEachList(keywordCount, [&](std::uint32_t k, std::string_view entries) {
        EXPECT_EQ(k, lists.size());
        EXPECT_EQ(entries.size() % 4, 0u);
        std::vector<std::uint32_t> list;
        for (std::size_t i = 0; i + 4 <= entries.size(); i += 4) {
            std::uint32_t e = 0;
            for (int b = 0; b < 4; ++b)
                e |= std::uint32_t{static_cast<unsigned char>(entries[i + b])} << (8 * b);
            list.push_back(e);
        }
        lists.push_back(list);
    });
    return lists;
}

}  // namespace

TEST(PostingSpool, SameListsWhateverTheBudget) {
    // Documents in order, each with a few keywords in no particular order; keyword
    // 5 has no postings and keyword 7 lies beyond the count asked for.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> postings;
    Lists expected(7);
    std::uint32_t state = 12345;
    for (std::uint32_t doc = 0; doc < 300; ++doc) {
        for (std::uint32_t k : {4u, 0u, 2u, 6u, 1u, 3u, 7u}) {
            state = state * 1103515245 + 12345;
            if ((state >> 16) % 3 == 0 || k == 5) continue;
            const std::uint32_t entry = doc | (state >> 24) << 24;
            postings.emplace_back(k, entry);
            if (k < 7) expected[k].push_back(entry);
        }
    }
    TTempDir tmp("spool");
    for (std::size_t budget : {std::size_t{1} << 20, std::size_t{64}, std::size_t{8}}) {
        TPostingSpool spool(tmp.Path(), budget);
        for (const auto& [k, e] : postings) spool.Add(k, e);
        EXPECT_EQ(spool.Count(), postings.size());
        EXPECT_EQ(spool.Runs() > 0, budget < postings.size() * 8) << budget;
        EXPECT_EQ(Collect(spool, 7), expected) << budget;
        EXPECT_EQ(spool.Runs(), 0u);
    }
    // The runs lived in an unnamed file: nothing is left in the directory.
    EXPECT_TRUE(std::filesystem::is_empty(tmp.Path()));

    TPostingSpool empty(tmp.Path(), 64);
    EXPECT_EQ(Collect(empty, 3), Lists(3));
}
