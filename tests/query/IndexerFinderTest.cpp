// Whole searches over small catalogues written by the catalogue writer.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../support/TempDir.h"
#include "catalogue/CatalogueWriter.h"
#include "indexfiles/DosDateTime.h"
#include "query/HitList.h"
#include "query/ProblemLog.h"
#include "query/TIndexerFinder.h"
#include "text/PipeList.h"

namespace fs = std::filesystem;

namespace {

// One document for WriteIndex: its path, its keywords with their ranks, and defaults that the
// expected lines show as date 05.04.2003, size 100 and flag F.
struct TDoc {
    std::string path;
    std::vector<std::pair<std::string, std::uint8_t>> keywords;
    std::uint32_t dosDateTime = PackDosDateTime(2003, 4, 5, 0, 0, 0);
    std::uint32_t size = 100;
    char flag = 'F';
};

// Writes one index directory through the catalogue writer, giving the documents in order. The
// name, medium type and MaxWordLen go into the index info, and a MaxWordLen of 15 cuts longer
// keywords to their first 15 bytes.
void WriteIndex(const fs::path& dir, const std::vector<TDoc>& docs,
                const std::string& name = "Disk", const std::string& mediumType = "CD",
                std::int32_t maxWordLen = 15) {
    TIndexInfo info;
    info.IndexName = name;
    info.MediumType = mediumType;
    info.MaxWordLen = maxWordLen;
    TCatalogueWriter writer(dir, info);
    for (const TDoc& doc : docs) {
        std::vector<TKeywordOccurrence> keywords;
        for (const auto& [keyword, rank] : doc.keywords) keywords.push_back({keyword, rank});
        // Every document gets an empty extract, because these tests read only hit lines.
        writer.AddDocument({doc.path, doc.dosDateTime, doc.size, doc.flag, keywords, {}});
    }
    writer.Finish();
}

// A search's lines in list order, with the candidate count the finder reports.
struct TFound {
    std::vector<std::string> lines;
    std::int64_t candidateTotal = 0;
};

// The defaults are those of Search: case-insensitive whole-word matching, at most 1000 hits, and a
// hit memory of 0, which keeps every hit in memory.
struct TModes {
    bool caseSensitive = false;
    bool prefix = false;
    bool total = false;
    TCandidateKinds kinds;
    std::int64_t hitLimit = 1000;
    std::size_t hitMemory = 0;
};

// Changes only the three matching flags and leaves the limit, the kinds and the memory at their
// defaults.
TModes Matching(bool caseSensitive, bool prefix, bool total) {
    TModes modes;
    modes.caseSensitive = caseSensitive;
    modes.prefix = prefix;
    modes.total = total;
    return modes;
}

// Runs a whole search over every index directory under `root`, given with a trailing slash,
// through a finder that lives only for this call. The lines are taken through EachLine, so spilled
// lists are read the same way as held ones.
TFound Search(const fs::path& root, const std::string& query, const TModes& modes = {}) {
    TSearchOptions options;
    options.indexRoot = root.string() + "/";
    options.hitLimit = modes.hitLimit;
    options.caseSensitive = modes.caseSensitive;
    options.prefixMatch = modes.prefix;
    options.totalSearch = modes.total;
    options.kinds = modes.kinds;
    options.hitMemory = modes.hitMemory;
    TSearchResult result = TIndexerFinder(options).Search(query);
    TFound found{{}, result.candidateTotal};
    result.hits.EachLine([&](std::string_view line) { found.lines.emplace_back(line); });
    return found;
}

// Field `n` (1-based, the rank key counting as part of field 1) of every line.
std::vector<std::string> Field(const std::vector<std::string>& lines, int n) {
    // GetPipeItem splits on '|', so field 1 holds the five-digit rank key and the path together,
    // which is why callers strip five characters.
    std::vector<std::string> out;
    for (const std::string& line : lines) out.push_back(GetPipeItem(line, n));
    return out;
}

using Strings = std::vector<std::string>;

}  // namespace

// A hit line holds the rank key and path, then the rank, date, size, index name, document number,
// index number, flag, directory name and medium type, each closed by '|'.
TEST(IndexerFinder, HitLineLayout) {
    TTempDir root("finder");
    WriteIndex(
        root.Path() / "disk1",
        {{"C:\\docs", {{"docs", RankDirectory}}, PackDosDateTime(2001, 2, 3, 0, 0, 0), 0, 'D'},
         {"C:\\docs\\Report.txt",
          {{"Report", RankFileName}, {"budget", 7}},
          PackDosDateTime(2003, 4, 5, 10, 20, 30),
          1234,
          'F'}},
        "Disk One", "CD-ROM");

    // The keyword that is the file name gives rank 100, so the key is 00100. The date keeps its
    // time because the time is not midnight.
    EXPECT_EQ(Search(root.Path(), "report").lines,
              Strings{"00100C:\\docs\\Report.txt|100|05.04.2003 10:20:30|1234|Disk One|2|1|F|disk1|"
                      "CD-ROM|"});
    // An ordinary keyword's rank becomes the key directly: rank 7 gives 00007.
    EXPECT_EQ(Search(root.Path(), "budget").lines,
              Strings{"00007C:\\docs\\Report.txt|7|05.04.2003 10:20:30|1234|Disk One|2|1|F|disk1|"
                      "CD-ROM|"});
    // The directory keyword ranks 101, and the midnight time is left out of the date. Document 1
    // is the first one written.
    EXPECT_EQ(Search(root.Path(), "docs").lines,
              Strings{"00101C:\\docs|101|03.02.2001|0|Disk One|1|1|D|disk1|CD-ROM|"});
}

TEST(IndexerFinder, WordsCombineLeftToRight) {
    TTempDir root("finder");
    WriteIndex(root.Path() / "i", {{"a", {{"alpha", 10}, {"beta", 20}}},
                                   {"b", {{"alpha", 30}, {"gamma", 30}}},
                                   {"c", {{"beta", 40}, {"gamma", 50}}}});
    const struct {
        std::string query;
        Strings paths;
    } cases[] = {
        {"alpha beta", {"a"}},
        {"alpha AND beta", {"a"}},
        {"alpha OR gamma", {"a", "b", "c"}},
        {"alpha NOT beta", {"b"}},
        {"alpha -beta", {"b"}},
        {"-alpha beta", {"a"}},               // the first word's operator is ignored
        {"gamma OR alpha beta", {"a", "c"}},  // (gamma OR alpha) AND beta
        {"alpha x", {"a", "b"}},              // a later one-character word changes nothing
        {"x alpha", {}},                      // a one-character first word leaves nothing
        {"x OR alpha", {"a", "b"}},
        {"zzz OR alpha", {"a", "b"}},
        {"zzz alpha", {}},  // empty result and AND: the search ends
        {"zzz alpha OR beta", {}},
        {"alpha OR", {}},       // a final operator word is a word
        {"alpha.beta", {"a"}},  // dots separate words
        {"alpha,beta", {"a"}},
    };
    // Which documents match is all that is checked here, so the paths are sorted after the rank
    // key is cut off.
    for (const auto& c : cases) {
        Strings paths = Field(Search(root.Path(), c.query).lines, 1);
        for (std::string& p : paths) p = p.substr(5);
        std::sort(paths.begin(), paths.end());
        EXPECT_EQ(paths, c.paths) << c.query;
    }
}

// The AND rank is not simply the smaller of the two: 40 and 41 give 18, and 4 and 4 give 0. A
// file-name rank with a directory rank gives 100.
TEST(IndexerFinder, RanksOfCombinedWords) {
    TTempDir root("finder");
    WriteIndex(root.Path() / "i", {{"d0", {{"name", RankFileName}, {"body", 40}}},
                                   {"d1", {{"name", RankFileName}, {"dir", RankDirectory}}},
                                   {"d2", {{"low", 40}, {"high", 41}}},
                                   {"d3", {{"low", 4}, {"high", 4}}}});
    const struct {
        std::string query;
        Strings keys;  // rank keys, in list order
    } cases[] = {
        {"name body", {"00040"}},
        {"name dir", {"00100"}},
        {"low high", {"00000", "00018"}},
        {"name OR body", {"00100", "00100"}},  // OR keeps the larger rank
    };
    // Lines come in ascending rank-key order, so 00000 (d3) precedes 00018 (d2).
    for (const auto& c : cases) {
        Strings keys;
        for (const std::string& line : Search(root.Path(), c.query).lines) {
            keys.push_back(line.substr(0, 5));
        }
        EXPECT_EQ(keys, c.keys) << c.query;
    }
}

// Case-sensitive, prefix and total (substring) matching combined. A '?' in a word stands for one
// character, and total matching also finds "report" inside "preport" and "port" inside "sport".
TEST(IndexerFinder, MatchingModesAndCase) {
    TTempDir root("finder");
    WriteIndex(root.Path() / "i", {{"exact", {{"report", 100}}},
                                   {"longer", {{"reports", 100}}},
                                   {"upper", {{"REPORT", 100}}},
                                   {"inner", {{"preport", 100}}},
                                   {"other", {{"sport", 100}}}});
    const struct {
        std::string query;
        TModes modes;
        Strings paths;
    } cases[] = {
        {"report", Matching(true, false, false), {"exact"}},
        {"report", Matching(false, false, false), {"exact", "upper"}},
        {"report", Matching(true, true, false), {"exact", "longer"}},
        {"report", Matching(false, true, false), {"exact", "longer", "upper"}},
        {"report", Matching(false, true, true), {"exact", "inner", "longer", "upper"}},
        {"REPORT", Matching(true, true, true), {"upper"}},
        {"rep?rt", Matching(true, false, false), {"exact"}},
        {"port", Matching(false, true, true), {"exact", "inner", "longer", "other", "upper"}},
    };
    // Paths are sorted because the five documents share one rank.
    for (const auto& c : cases) {
        Strings paths = Field(Search(root.Path(), c.query, c.modes).lines, 1);
        for (std::string& p : paths) p = p.substr(5);
        std::sort(paths.begin(), paths.end());
        EXPECT_EQ(paths, c.paths) << c.query << " case " << c.modes.caseSensitive << " prefix "
                                  << c.modes.prefix << " total " << c.modes.total;
    }
}

// Letters beyond ASCII in either case, bytes that are not UTF-8 as bytes, and
// words longer than the index's MaxWordLen found by the keyword it was cut to.
TEST(IndexerFinder, Utf8LettersAndLongWords) {
    // Index "i" uses the default MaxWordLen of 15, so "Zwetschgenmarme" is the stored form of any
    // longer word beginning the same way.
    TTempDir root("finder");
    WriteIndex(root.Path() / "i", {{"A", {{"Übersicht", 100}}},
                                   {"B", {{"übersicht", 100}}},
                                   {"C", {{"ÜBERSICHT", 100}}},
                                   {"D", {{"Рыба", 100}}},
                                   {"E", {{"рыбак", 100}}},
                                   {"F", {{"Zwetschgenmarme", 40}}},
                                   {"G", {{"internationaliz", 40}}},
                                   {"H", {{"caf\xE9", 40}}},  // Latin-1 bytes
                                   {"I", {{"CAF\xC9", 40}}},
                                   {"J", {{"abcdefghijklmn", 40}}},
                                   {"K", {{"σοφία", 40}}}});
    // With MaxWordLen 40, L keeps its whole word. "Zwetschgenmarmelade" therefore finds L exactly
    // and F by the 15-byte cut, while "zwetschgenmarmeladen" matches L's full keyword no better
    // than any other word and finds only F.
    WriteIndex(root.Path() / "long", {{"L", {{"Zwetschgenmarmelade", 40}}}}, "Disk", "CD", 40);
    const struct {
        std::string query;
        TModes modes;
        Strings paths;
    } cases[] = {
        {"übersicht", Matching(false, false, false), {"A", "B", "C"}},
        {"ÜBERSICHT", Matching(false, false, false), {"A", "B", "C"}},
        {"übersicht", Matching(true, false, false), {"B"}},
        {"Übers", Matching(false, true, false), {"A", "B", "C"}},
        {"Übers", Matching(true, true, false), {"A"}},
        {"BERSICHT", Matching(false, true, true), {"A", "B", "C"}},
        {"ÜBERS", Matching(false, true, true), {"A", "B", "C"}},
        // Р and р begin with different bytes: both letter blocks are read.
        {"рыба", Matching(false, false, false), {"D"}},
        {"РЫБ", Matching(false, true, false), {"D", "E"}},
        {"ЫБ", Matching(false, true, true), {"D", "E"}},
        {"ΣΟΦΊΑ", Matching(false, false, false), {"K"}},
        // Longer than MaxWordLen 15: the first 15 bytes as a beginning.
        {"Zwetschgenmarmelade", Matching(true, false, false), {"F", "L"}},
        {"zwetschgenmarmeladen", Matching(false, false, false), {"F"}},
        {"internationalization", Matching(false, false, false), {"G"}},
        {"internationalization", Matching(false, true, true), {"G"}},
        {"abcdefghijklmnärger", Matching(false, false, false), {"J"}},  // cut before ä
        // Bytes that are not UTF-8 match as bytes, ASCII letters folded.
        {"caf\xE9", Matching(false, false, false), {"H"}},
        {"CAF\xE9", Matching(false, false, false), {"H"}},
    };
    for (const auto& c : cases) {
        Strings paths = Field(Search(root.Path(), c.query, c.modes).lines, 1);
        for (std::string& p : paths) p = p.substr(5);
        std::sort(paths.begin(), paths.end());
        EXPECT_EQ(paths, c.paths) << c.query << " case " << c.modes.caseSensitive << " prefix "
                                  << c.modes.prefix << " total " << c.modes.total;
    }
}

// Bracketed conditions filter the hits of the words beside them. The three kinds flags, set one at
// a time, split the four documents, and setting none leaves no hits.
TEST(IndexerFinder, ConditionsAndKinds) {
    TTempDir root("finder");
    WriteIndex(root.Path() / "i",
               {{"/data/a.b/notes", {{"plan", 100}}, PackDosDateTime(2000, 1, 1, 12, 0, 0), 500},
                {"/data/plan.txt", {{"plan", 100}}, PackDosDateTime(2005, 6, 1, 0, 0, 0), 2048000},
                {"/data/plan.doc", {{"plan", 30}}, PackDosDateTime(2010, 6, 1, 0, 0, 0), 1024},
                {"/data/plan", {{"plan", 101}}, PackDosDateTime(2010, 6, 1, 0, 0, 0), 0, 'D'}});
    const struct {
        std::string query;
        TCandidateKinds kinds;
        Strings paths;
    } cases[] = {
        {"plan", {}, {"/data/a.b/notes", "/data/plan", "/data/plan.doc", "/data/plan.txt"}},
        {"plan [EXTENSION txt]", {}, {"/data/plan.txt"}},
        {"plan [EXTENSION *.t?t] [EXTENSION doc]", {}, {"/data/plan.doc", "/data/plan.txt"}},
        {"[EXTENSION txt]", {}, {}},  // searches for the word TXT
        {"plan [FILE SIZE>1MB]", {}, {"/data/plan.txt"}},
        {"plan [FILE SIZE<2KB]", {}, {"/data/a.b/notes", "/data/plan"}},
        {"plan [FILE DATE<1.1.2005]", {}, {"/data/a.b/notes"}},
        {"plan [FILE DATE=01.06.2010]", {}, {"/data/plan", "/data/plan.doc"}},
        {"plan [FILE DATE>2.2.2002] [FILE SIZE<2000]", {}, {"/data/plan", "/data/plan.doc"}},
        {"plan", {true, false, false}, {"/data/a.b/notes", "/data/plan.txt"}},
        {"plan", {false, true, false}, {"/data/plan.doc"}},
        {"plan", {false, false, true}, {"/data/plan"}},
        {"plan", {false, false, false}, {}},
    };
    // Only the kinds differ from the defaults.
    for (const auto& c : cases) {
        TModes modes;
        modes.kinds = c.kinds;
        Strings paths = Field(Search(root.Path(), c.query, modes).lines, 1);
        for (std::string& p : paths) p = p.substr(5);
        std::sort(paths.begin(), paths.end());
        EXPECT_EQ(paths, c.paths) << c.query;
    }
}

// Two indexes, a and b, each with file0 to file4 ranked 0, 10, 20, 30 and 40 for the same word.
TEST(IndexerFinder, HitLimitKeepsTheLinesThatSortFirst) {
    TTempDir root("finder");
    for (const char* name : {"a", "b"}) {
        std::vector<TDoc> docs;
        for (int i = 0; i < 5; ++i) {
            docs.push_back({std::string(name) + "/file" + std::to_string(i),
                            {{"common", static_cast<std::uint8_t>(10 * i)}}});
        }
        WriteIndex(root.Path() / name, docs);
    }

    // Held in memory, and spilled to a temporary file at every hit.
    for (const std::size_t memory : {std::size_t{0}, std::size_t{1}}) {
        TModes modes;
        modes.hitMemory = memory;
        modes.hitLimit = 3;
        // With a limit of 3, index a alone fills the list with ranks 0, 10 and 20. b/file0, whose
        // rank 0 would sort second, is never read, and only a's five candidates are counted.
        const TFound limited = Search(root.Path(), "common", modes);
        EXPECT_EQ(Field(limited.lines, 1),
                  (Strings{"00000a/file0", "00010a/file1", "00020a/file2"}));
        // The search stopped in the first index, after all of its candidates counted.
        EXPECT_EQ(limited.candidateTotal, 5);

        // A limit of 0 yields no lines at all.
        modes.hitLimit = 0;
        EXPECT_TRUE(Search(root.Path(), "common", modes).lines.empty());

        modes.hitLimit = 1000;
        // Without the limit, all ten hits and candidates appear. The two rank-0 hits lead, and
        // path order puts a before b.
        const TFound all = Search(root.Path(), "common", modes);
        EXPECT_EQ(all.lines.size(), 10u);
        EXPECT_EQ(all.candidateTotal, 10);
        EXPECT_EQ(Field(all.lines, 1).front(), "00000a/file0");
        EXPECT_EQ(Field(all.lines, 1)[1], "00000b/file0");
    }
}

// Index numbers count only the directories that were read, which the field 7 check shows.
TEST(IndexerFinder, DamagedHiddenAndStrayEntries) {
    TTempDir root("finder");
    const std::vector<TDoc> good = {{"found", {{"word", 100}}}};
    WriteIndex(root.Path() / "1-good", good, "First");
    // An invalid date ends the search of its index; the index still counts.
    WriteIndex(root.Path() / "2-bad-date",
               {{"before", {{"word", 100}}},
                {"broken", {{"word", 100}}, PackDosDateTime(2000, 1, 1, 0, 0, 0) & ~(0xFu << 21)},
                {"after", {{"word", 100}}}});
    // A letter table that cannot be read: the directory is abandoned, not counted.
    WriteIndex(root.Path() / "3-bad-table", good);
    // A directory in place of the letter table makes reading it fail.
    fs::remove(root.Path() / "3-bad-table" / "KW_FAN.IDY");
    fs::create_directory(root.Path() / "3-bad-table" / "KW_FAN.IDY");
    // No index files at all: no hits, but counted.
    fs::create_directory(root.Path() / "4-empty");
    WriteIndex(root.Path() / "5-good", good, "Last");
    // A directory whose name begins with '.' is not searched, and a plain file in the root is
    // passed over.
    WriteIndex(root.Path() / ".hidden", good);
    WriteFile(root.Path() / "stray-file", "not an index");

    const TFound result = Search(root.Path(), "word");
    // "after" follows the broken record in document order and is never reached.
    EXPECT_EQ(Field(result.lines, 1), (Strings{"00100before", "00100found", "00100found"}));
    // Field 7 is the index number, so the three hits come from indexes 2, 1 and 4.
    EXPECT_EQ(Field(result.lines, 7), (Strings{"2", "1", "4"}));
    EXPECT_EQ(Field(result.lines, 9), (Strings{"2-bad-date", "1-good", "5-good"}));
    EXPECT_EQ(Field(result.lines, 5), (Strings{"Disk", "First", "Last"}));
}

TEST(IndexerFinder, BarsInStoredTextsStayInsideTheirFields) {
    // A catalogue of another program may store '|' in a path; ours stores '?', so
    // the record is patched to hold the bytes such a program would write.
    const std::string spoof = "invoice|99|01.01.1999|4242|SPOOFED-DISC|2|1|F|other|X| q3.txt";
    // The writer stores '?' for each '|' in a path, so the stored form is the spoof with every bar
    // replaced.
    std::string stored = spoof;
    std::replace(stored.begin(), stored.end(), '|', '?');
    TTempDir root("finder");
    const fs::path dir = root.Path() / "disc|9";
    WriteIndex(dir, {{spoof, {{"invoice", RankFileName}}}}, "Name|X", "CD|Y");
    // Puts the bars back into the document list's bytes, as another program's catalogue would hold
    // them.
    std::string records = ReadFile(dir / "DOC_FAN.IDX");
    const std::size_t at = records.find(stored);
    ASSERT_NE(at, std::string::npos);
    records.replace(at, stored.size(), spoof);
    WriteFile(dir / "DOC_FAN.IDX", records);

    const std::vector<std::string> lines = Search(root.Path(), "invoice").lines;
    ASSERT_EQ(lines.size(), 1u);
    // Every '|' taken from the path, the index name, the directory name and the medium type comes
    // out as '?'. The line therefore keeps exactly its own ten fields, and the spoofed fields stay
    // inside the path.
    EXPECT_EQ(lines[0], "00100" + stored + "|100|05.04.2003|100|Name?X|1|1|F|disc?9|CD?Y|");
}

// Two broken indexes and one empty one, searched twice. Each failure must be reported once in all.
TEST(IndexerFinder, AnIndexThatCannotBeReadIsReportedOnceAMinute) {
    TTempDir root("finder");
    const std::vector<TDoc> good = {{"found", {{"word", 100}}}};
    WriteIndex(root.Path() / "good", good);
    WriteIndex(root.Path() / "table", good);
    fs::remove(root.Path() / "table" / "KW_FAN.IDY");
    fs::create_directory(root.Path() / "table" / "KW_FAN.IDY");
    WriteIndex(root.Path() / "date",
               {{"broken", {{"word", 100}}, PackDosDateTime(2000, 1, 1, 0, 0, 0) & ~(0xFu << 21)}});
    fs::create_directory(root.Path() / "empty");  // no index files: nothing to say

    std::vector<std::string> reported;
    // Clears the memory of problems already reported, so that reports from earlier tests cannot
    // hide these, and clears it again afterwards so that these cannot hide later ones.
    ResetProblemReports();
    SetProblemSink([&](const std::string& line) { reported.push_back(line); });
    // The second search repeats the first and must add no reports.
    EXPECT_EQ(Field(Search(root.Path(), "word").lines, 9), Strings{"good"});
    EXPECT_EQ(Field(Search(root.Path(), "word").lines, 9), Strings{"good"});
    SetProblemSink(nullptr);
    ResetProblemReports();

    // The damaged date is reported with its document numbered from 0, and the empty directory
    // produces no report.
    const std::string prefix = "Search: Can't read index " + root.Path().string() + "/";
    EXPECT_EQ(reported, (Strings{prefix + "date/: invalid date in the record of document 0",
                                 prefix + "table/: Is a directory: KW_FAN.IDY"}));
}

TEST(HitList, SortedByRankThenPathIgnoringCaseWithoutDuplicates) {
    THitList hits;
    // The source is number 0 and shows as index 1 in the line. Its date and time formats are the
    // ones the line uses.
    const THitSource* source = hits.AddSource({"dir", "Disc", "CD", 0, "yyyy-mm-dd", "hh:nn:ss"});
    // Builds a hit from the single source with a fixed midnight date and flag F. Only the rank,
    // path and size vary between hits.
    const auto hit = [&](std::uint8_t rank, std::string path, std::int32_t size = 0) {
        TSearchHit h;
        h.path = std::move(path);
        h.source = source;
        h.rank = rank;
        h.size = size;
        h.dosDateTime = PackDosDateTime(1999, 12, 31, 0, 0, 0);
        h.flag = 'F';
        return h;
    };
    const auto paths = [&] {
        Strings out;
        for (std::size_t i = 0; i < hits.Count(); ++i) out.push_back(hits[i].path);
        return out;
    };
    EXPECT_TRUE(hits.Add(hit(kFileNameRank, "b")));
    EXPECT_TRUE(hits.Add(hit(kFileNameRank, "A")));
    EXPECT_TRUE(hits.Add(hit(7, "z")));
    // "B" matches "b" ignoring case and in every later field, so Add rejects it as a duplicate.
    EXPECT_FALSE(hits.Add(hit(kFileNameRank, "B")));
    // The same path ignoring case: the fields after it decide.
    EXPECT_TRUE(hits.Add(hit(kFileNameRank, "a", 5)));
    // A path that begins another meets the other's next byte with the field end
    // '|', which sorts after '!' and before '}'.
    EXPECT_TRUE(hits.Add(hit(kFileNameRank, "a}")));
    // "A" and "a" tie on the path ignoring case, and then size 0 sorts before size 5.
    EXPECT_TRUE(hits.Add(hit(kFileNameRank, "a!")));
    // The rank key comes first, so rank 7 ("00007z") sorts before every file-name hit at 00100.
    EXPECT_EQ(paths(), (Strings{"z", "a!", "A", "a", "a}", "b"}));
    // The date uses the source's yyyy-mm-dd format and leaves out the midnight time.
    EXPECT_EQ(hits.Lines()[2], "00100A|100|1999-12-31|0|Disc|1|1|F|dir|CD|");
    // DeleteLast removes the last hit in sort order, "b", not the last one added.
    hits.DeleteLast();
    EXPECT_EQ(hits.Count(), 5u);
    EXPECT_EQ(hits[4].path, "a}");
    // Rank 1 sorts ahead of everything else.
    EXPECT_TRUE(hits.Add(hit(1, "q")));
    EXPECT_EQ(paths(), (Strings{"q", "z", "a!", "A", "a", "a}"}));
    // The order is that of the hit lines.
    const Strings lines = hits.Lines();
    // Comparing the hit lines with CompareHitLines gives the same order as the list.
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end(), [](const auto& x, const auto& y) {
        return CompareHitLines(x, y) < 0;
    }));
}
