// Content ranks from first position and frequency, shared by all spellings.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "catalogue/ScanContentRank.h"

namespace {

std::map<std::string, int> Ranked(TContentRanking& ranking, std::size_t maxWords) {
    std::vector<TRankedWord> best;
    ranking.Best(maxWords, best);
    std::map<std::string, int> out;
    for (const TRankedWord& w : best) out[std::string(w.word)] = w.rank;
    return out;
}

}  // namespace

TEST(ScanContentRank, Formula) {
    const struct {
        std::size_t position, occurrences;
        int rank;
    } cases[] = {
        {0, 98, 0},   {0, 500, 0},   {0, 1, 49},      {0, 2, 32},       {5, 2, 34},
        {100, 1, 74}, {100, 97, 26}, {999999, 1, 98}, {5000000, 1, 98},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContentRank(c.position, c.occurrences), c.rank)
            << c.position << " " << c.occurrences;
}

TEST(ScanContentRank, SpellingsShareTheRankOfTheWordIgnoringCase) {
    TContentRanking ranking;
    // "Linux" first at 0, three times in all; "kernel" once at 1; the compound
    // comes after its parts with its first part's position.
    ranking.Add("Linux", 0);
    ranking.Add("kernel", 1);
    ranking.Add("linux", 2);
    ranking.Add("LINUX", 3);
    ranking.Add("later", 4);
    ranking.Add("Later", 2);
    EXPECT_EQ(Ranked(ranking, 10), (std::map<std::string, int>{{"Linux", ContentRank(0, 3)},
                                                               {"linux", ContentRank(0, 3)},
                                                               {"LINUX", ContentRank(0, 3)},
                                                               {"kernel", ContentRank(1, 1)},
                                                               {"later", ContentRank(2, 2)},
                                                               {"Later", ContentRank(2, 2)}}));
    EXPECT_EQ(ranking.WordCount(), 3u);
}

TEST(ScanContentRank, KeepsTheBestWordsInOrderOfAppearance) {
    TContentRanking ranking;
    // "rare" once at 0 (49), "common" 10 times from 1 (8), "late" once at 50 (65),
    // "tie" once at 0 (49, but it appears after "rare").
    ranking.Add("rare", 0);
    for (int i = 0; i < 10; ++i) ranking.Add("common", 1 + static_cast<std::size_t>(i));
    ranking.Add("late", 50);
    ranking.Add("tie", 0);
    std::vector<TRankedWord> best;
    ranking.Best(2, best);
    ASSERT_EQ(best.size(), 2u);
    EXPECT_EQ(best[0].word, "rare");
    EXPECT_EQ(best[1].word, "common");

    ranking.Clear();
    EXPECT_EQ(ranking.WordCount(), 0u);
    ranking.Add("fresh", 7);
    EXPECT_EQ(Ranked(ranking, 5), (std::map<std::string, int>{{"fresh", ContentRank(7, 1)}}));
}
