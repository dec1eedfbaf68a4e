/*
 * Candidate lists are byte strings of 4-byte entries: three little-endian bytes give a document
 * number and the fourth gives a rank, and a shorter tail is not counted. Fixed cases cover entry
 * access, CombinedRank and the filter by kind. The set operations and the sort are then checked
 * against a vector model that applies each rule literally. Each operation takes a seeded
 * TCandidateRandom, and results are decoded back into the model for comparison.
 */
#include "query/CandidateList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One entry as the model holds it; the defaulted == lets whole models be compared with EXPECT_EQ.
struct Entry {
    std::uint32_t doc;
    std::uint8_t rank;
    bool operator==(const Entry&) const = default;
};

using Model = std::vector<Entry>;

// Appends entries in the given order, without sorting.
TCandidateList Encode(const Model& entries) {
    TCandidateList list;
    for (const Entry& e : entries) AppendCandidate(list, e.doc, e.rank);
    return list;
}

// Reads only whole entries, so a trailing fragment is dropped.
Model Decode(std::string_view list) {
    Model entries;
    for (std::size_t i = 0; i < CandidateCount(list); ++i)
        entries.push_back({CandidateDocument(list, i), CandidateRank(list, i)});
    return entries;
}

// Used in failure messages; the rank goes through int so it prints as a number rather than a
// character.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "{" << e.doc << "," << int{e.rank} << "}";
}

// Reference operations: the rules carried out literally on a vector, deleting
// entries one at a time; equal numbers keep their order through the sort.
void ModelSort(Model& m) {
    // The sort is stable, so entries for one document keep their input order.
    std::stable_sort(m.begin(), m.end(), [](auto& x, auto& y) { return x.doc < y.doc; });
}

// Looks at neighbouring pairs for one document and deletes the smaller rank, or the second entry
// when the ranks are equal. It stays at i, so a run shrinks to one entry: document 9 at ranks 30,
// 60 and 10 loses 30, then 10, and keeps 60.
Model ModelNormalize(Model m) {
    if (m.size() < 2) return m;
    ModelSort(m);
    std::size_t i = 0;
    while (i + 1 < m.size()) {
        if (m[i].doc == m[i + 1].doc) {
            m.erase(m.begin() + static_cast<long>(m[i].rank < m[i + 1].rank ? i : i + 1));
        } else {
            ++i;
        }
    }
    return m;
}

Model Join(Model a, const Model& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Every two neighbours with the same document make one entry, so inputs holding each document once
// give one entry per shared document. Three equal numbers form two pairs and give two entries.
Model ModelIntersect(const Model& a, const Model& b) {
    Model m = Join(a, b);
    ModelSort(m);
    Model out;
    for (std::size_t i = 0; i + 1 < m.size(); ++i)
        if (m[i].doc == m[i + 1].doc)
            out.push_back({m[i].doc, CombinedRank(m[i].rank, m[i + 1].rank)});
    return out;
}

// Deletes both entries of each neighbouring equal pair and looks again at the same place. A run of
// three leaves one entry, and a document found in only one list stays, whichever list it came
// from. With fewer than two entries in all, the joined list is returned unsorted.
Model ModelSubtract(const Model& a, const Model& b) {
    Model m = Join(a, b);
    if (m.size() < 2) return m;
    ModelSort(m);
    std::size_t i = 0;
    while (i + 1 < m.size()) {
        if (m[i].doc == m[i + 1].doc) {
            m.erase(m.begin() + static_cast<long>(i), m.begin() + static_cast<long>(i + 2));
        } else {
            ++i;
        }
    }
    return m;
}

std::vector<std::uint32_t> Docs(const Model& m) {
    std::vector<std::uint32_t> docs;
    for (const Entry& e : m) docs.push_back(e.doc);
    return docs;
}

// Compares neighbouring document numbers, so empty and one-entry lists pass.
bool IsSortedByDocument(std::string_view list) {
    for (std::size_t i = 1; i < CandidateCount(list); ++i)
        if (CandidateDocument(list, i - 1) > CandidateDocument(list, i)) return false;
    return true;
}

// The raw 4-byte entries form a multiset, so a sort can be shown to move entries without changing
// or losing any.
std::multiset<std::string> EntryBytes(std::string_view list) {
    std::multiset<std::string> entries;
    for (std::size_t i = 0; i < CandidateCount(list); ++i) entries.emplace(CandidateEntry(list, i));
    return entries;
}

TEST(CandidateList, EntryAccess) {
    // Nine bytes make two entries and a one-byte fragment. Entry 0 is document 0x030201 with rank
    // 0x28 = 40, and entry 1's rank byte 0x65 equals RankDirectory.
    const TCandidateList list("\x01\x02\x03\x28\xff\xff\xff\x65\x09", 9);
    EXPECT_EQ(CandidateCount(list), 2u);
    // Three bytes make no whole entry.
    EXPECT_EQ(CandidateCount(std::string_view(list).substr(0, 3)), 0u);
    EXPECT_EQ(CandidateEntry(list, 1), std::string_view("\xff\xff\xff\x65", 4));
    EXPECT_EQ(CandidateKey(list, 0), "\x01\x02\x03");
    EXPECT_EQ(CandidateRank(list, 0), 40);
    EXPECT_EQ(CandidateRank(list, 1), RankDirectory);
    EXPECT_EQ(CandidateDocument(list, 0), 0x030201u);
    EXPECT_EQ(CandidateDocument(list, 1), 0xffffffu);
    EXPECT_THROW(CandidateEntry(list, 2), std::out_of_range);  // the fragment is no entry

    TCandidateList appended;
    // 0x12030201 is stored as 01 02 03 with rank 40, which is the first entry of list.
    AppendCandidate(appended, 0x12030201, 40);  // only the low 24 bits are stored
    EXPECT_EQ(appended, list.substr(0, 4));
}

// Ranks within one of each other combine lower than ranks two apart: 40 and 41 give 18, while 40
// and 42 give 20. Two directory ranks give 101, and any other pairing of RankFileName and
// RankDirectory gives 100. Either of them paired with an ordinary rank gives that rank.
TEST(CandidateList, CombinedRank) {
    struct Case {
        int a, b, expected;
    };
    const Case cases[] = {
        {RankFileName, 40, 40},
        {40, RankFileName, 40},
        {RankFileName, RankDirectory, 100},
        {RankDirectory, RankFileName, 100},
        {RankFileName, RankFileName, 100},
        {RankDirectory, RankDirectory, 101},
        {RankDirectory, 7, 7},
        {40, 41, 18},
        {60, 60, 28},
        {2, 3, 1},
        {4, 4, 0},
        {0, 0, 0},
        {40, 42, 20},  // differ by 2: no reduction
        {99, 99, 47},
        {0, 99, 24},
        {102, 102, 102},
        {102, 101, 101},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CombinedRank(static_cast<std::uint8_t>(c.a), static_cast<std::uint8_t>(c.b)),
                  c.expected)
            << c.a << " and " << c.b;
    }
}

// One document found by both words at the given ranks.
TEST(CandidateList, RanksOfOneDocumentUnderAndOr) {
    struct Case {
        const char* op;
        int left, right, expected;
    };
    const Case cases[] = {
        {"and", RankFileName, 40, 40},
        {"and", RankFileName, RankDirectory, 100},
        {"and", 40, 41, 18},
        {"and", 60, 60, 28},
        {"and", 2, 3, 1},
        {"and", 4, 4, 0},
        {"or", 30, 60, 60},
        {"or", 60, 30, 60},
        {"or", RankFileName, 40, 100},
        {"or", 40, RankFileName, 100},
    };
    TCandidateRandom random(1);
    for (const Case& c : cases) {
        // Document 77 is in both lists, while 5 and 900 are each in only one, so AND keeps only 77
        // and OR keeps all three. Under OR the larger rank stays, and RankFileName against 40
        // gives 100.
        TCandidateList left = Encode({{5, 0}, {77, static_cast<std::uint8_t>(c.left)}});
        TCandidateList right = Encode({{77, static_cast<std::uint8_t>(c.right)}, {900, 3}});
        bool isAnd = std::string(c.op) == "and";
        TCandidateList result =
            isAnd ? IntersectCandidates(left, right, random) : UniteCandidates(left, right, random);
        Model expected = {{77, static_cast<std::uint8_t>(c.expected)}};
        if (!isAnd) expected = {{5, 0}, {77, static_cast<std::uint8_t>(c.expected)}, {900, 3}};
        EXPECT_EQ(Decode(result), expected) << c.op << " " << c.left << " " << c.right;
    }
}

// Kind goes by rank: file names keep document 3, content keeps ranks 0, 99 and 50, and directories
// keep document 4. Ranks 102 and 255 fall in no kind.
TEST(CandidateList, FilterByKind) {
    const TCandidateList list = Encode(
        {{1, 0}, {2, 99}, {3, RankFileName}, {4, RankDirectory}, {5, 102}, {6, 255}, {7, 50}});
    struct Case {
        TCandidateKinds kinds;
        std::vector<std::uint32_t> docs;
    };
    const Case cases[] = {
        {{true, true, true}, {1, 2, 3, 4, 7}}, {{true, false, false}, {3}},
        {{false, true, false}, {1, 2, 7}},     {{false, false, true}, {4}},
        {{false, false, false}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Docs(Decode(FilterByKind(list, c.kinds))), c.docs)
            << c.kinds.fileNames << c.kinds.content << c.kinds.directories;
    }
    // With no kind chosen, a two-byte tail does not change the result.
    EXPECT_EQ(FilterByKind(list + "\x08\x00", {}), FilterByKind(list, {}));
}

TEST(CandidateList, NormalizeKeepsLargerRankPerDocument) {
    TCandidateRandom random(2);
    // Document 9 at 30, 60 and 10 keeps 60, and document 3 keeps RankFileName over 5.
    TCandidateList list = Encode({{9, 30}, {3, 5}, {9, 60}, {3, RankFileName}, {9, 10}, {1, 7}});
    NormalizeCandidates(list, random);
    EXPECT_EQ(Decode(list), (Model{{1, 7}, {3, RankFileName}, {9, 60}}));

    // Fewer than two entries: untouched, trailing bytes included.
    TCandidateList one("\x05\x00\x00\x07\x01", 5);
    NormalizeCandidates(one, random);
    EXPECT_EQ(one, std::string("\x05\x00\x00\x07\x01", 5));
}

TEST(CandidateList, IntersectPairsNeighboursOnly) {
    TCandidateRandom random(3);
    // Three equal numbers form two neighbouring pairs.
    TCandidateList result =
        IntersectCandidates(Encode({{4, 8}, {4, 8}}), Encode({{4, 8}, {6, 1}}), random);
    // Document 4 is paired twice, each pair at CombinedRank(8, 8) = 2, and document 6 pairs with
    // nothing.
    EXPECT_EQ(Decode(result), (Model{{4, 2}, {4, 2}}));
    // An empty side gives an empty result.
    EXPECT_TRUE(IntersectCandidates("", Encode({{1, 1}}), random).empty());
}

TEST(CandidateList, SubtractAsNot) {
    TCandidateRandom random(4);
    // Removes from result the documents it shares with word: first intersect, then subtract that
    // intersection.
    auto notOp = [&](const Model& result, const Model& word) {
        TCandidateList r = Encode(result);
        return Decode(SubtractCandidates(r, IntersectCandidates(r, Encode(word), random), random));
    };
    EXPECT_EQ(notOp({{12, 40}}, {{13, 1}}), (Model{{12, 40}}));
    EXPECT_EQ(notOp({}, {{13, 1}}), Model{});
    // Only document 2 is shared, so 1 and 3 keep their ranks.
    EXPECT_EQ(notOp({{1, 3}, {2, 4}, {3, 5}}, {{2, 9}, {8, 9}}), (Model{{1, 3}, {3, 5}}));

    // Pairs go together; of an odd run one entry stays.
    EXPECT_EQ(Docs(Decode(
                  SubtractCandidates(Encode({{7, 1}, {7, 2}, {5, 0}}), Encode({{7, 3}}), random))),
              (std::vector<std::uint32_t>{5, 7}));
    // Fewer than two entries in all: the joined list as it is.
    EXPECT_EQ(Decode(SubtractCandidates("", Encode({{9, 1}}), random)), (Model{{9, 1}}));
}

TEST(CandidateList, SortShapes) {
    TCandidateRandom random(5);
    std::mt19937 rng(55);
    // Six document patterns, each entry with a random rank byte.
    auto shaped = [&](int shape, std::size_t n) {
        Model m;
        for (std::size_t i = 0; i < n; ++i) {
            std::uint32_t doc = 0;
            switch (shape) {
                case 0:
                    doc = static_cast<std::uint32_t>(i);
                    break;  // ascending
                case 1:
                    doc = static_cast<std::uint32_t>(n - i);
                    break;  // descending
                case 2:
                    doc = 42;
                    break;  // all equal
                case 3:
                    doc = rng() % 3;
                    break;  // few distinct
                case 4:
                    // Masked to the 24 bits a document number is stored in.
                    doc = rng() & 0xffffff;
                    break;  // random
                case 5:
                    doc = static_cast<std::uint32_t>(i % 2 ? i : n - i);
                    break;  // organ pipe
            }
            m.push_back({doc, static_cast<std::uint8_t>(rng())});
        }
        return m;
    };
    for (int shape = 0; shape < 6; ++shape) {
        // Sizes include the empty list, a single entry and 200000 entries.
        for (std::size_t n : {0u, 1u, 2u, 17u, 100u, 200000u}) {
            TCandidateList list = Encode(shaped(shape, n));
            // The rank byte never takes part: ranks above the number would mis-sort.
            const auto before = EntryBytes(list);
            // Two bytes after the last entry must stay where they are.
            list += "\xAB\xCD";
            SortCandidates(list, random);
            EXPECT_EQ(list.substr(list.size() - 2), "\xAB\xCD") << shape << " " << n;
            list.resize(list.size() - 2);
            EXPECT_TRUE(IsSortedByDocument(list)) << shape << " " << n;
            EXPECT_EQ(EntryBytes(list), before) << shape << " " << n;
        }
    }
}

// Each operation against the reference on random lists. Lists that hold each
// document once give one exact answer; with repeats, the order of equal numbers
// is free, so only the documents (and for NOT, a rank the document had) are
// fixed.
TEST(CandidateList, MatchesReferenceOnRandomLists) {
    // A fixed seed makes every round repeatable.
    std::mt19937 rng(20240611);
    TCandidateRandom random(6);
    auto randomModel = [&](std::size_t maxSize, std::uint32_t docRange) {
        // Sizes run from 0 to maxSize. A rank is RankFileName or RankDirectory one time in eight
        // each, any byte one time in eight, and otherwise 0 to 99.
        Model m(rng() % (maxSize + 1));
        for (Entry& e : m) {
            e.doc = rng() % docRange;
            std::uint32_t kind = rng() % 8;
            e.rank = static_cast<std::uint8_t>(kind == 0   ? RankFileName
                                               : kind == 1 ? RankDirectory
                                               : kind == 2 ? rng() % 256
                                                           : rng() % 100);
        }
        return m;
    };
    for (int round = 0; round < 2000; ++round) {
        // Odd rounds draw from 12 documents, so repeats are common, and even rounds draw from the
        // full 24-bit range. Every third round, starting with round 0, lists run up to 300
        // entries; the others run up to 20.
        std::uint32_t docRange = round % 2 ? 12 : 0x1000000;
        Model a = randomModel(round % 3 ? 20 : 300, docRange);
        Model b = randomModel(round % 3 ? 20 : 300, docRange);
        TCandidateList la = Encode(a), lb = Encode(b);
        SCOPED_TRACE(round);

        TCandidateList normalized = la;
        NormalizeCandidates(normalized, random);
        // Normalize and unite each have one exact answer, and uniting equals normalizing the two
        // lists joined.
        EXPECT_EQ(Decode(normalized), ModelNormalize(a));
        EXPECT_EQ(Decode(UniteCandidates(la, lb, random)), ModelNormalize(Join(a, b)));

        // Normalized inputs hold each document once, so intersect and subtract must match the
        // model exactly. That includes subtracting an intersection, as SubtractAsNot builds NOT.
        Model na = ModelNormalize(a), nb = ModelNormalize(b);
        TCandidateList lna = Encode(na), lnb = Encode(nb);
        Model intersection = ModelIntersect(na, nb);
        EXPECT_EQ(Decode(IntersectCandidates(lna, lnb, random)), intersection);
        EXPECT_EQ(Decode(SubtractCandidates(lna, lnb, random)), ModelSubtract(na, nb));
        EXPECT_EQ(Decode(SubtractCandidates(lna, Encode(intersection), random)),
                  ModelSubtract(na, intersection));

        // With repeats, only documents are compared, and each entry left in the difference must
        // carry a rank that its document had in a or b.
        EXPECT_EQ(Docs(Decode(IntersectCandidates(la, lb, random))), Docs(ModelIntersect(a, b)));
        Model difference = Decode(SubtractCandidates(la, lb, random));
        EXPECT_EQ(Docs(difference), Docs(ModelSubtract(a, b)));
        std::map<std::uint32_t, std::set<int>> ranksOf;
        for (const Entry& e : Join(a, b)) ranksOf[e.doc].insert(e.rank);
        for (const Entry& e : difference) EXPECT_TRUE(ranksOf[e.doc].count(e.rank)) << e;
    }
}

}  // namespace
