// The catalogue tool's inspection commands on a small index written by the
// catalogue writer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/Subprocess.h"
#include "catalogue/CatalogueWriter.h"
#include "indexfiles/DosDateTime.h"
#include "indexfiles/IndexInfo.h"

namespace {

namespace fs = std::filesystem;

// Path of the catalogue executable, taken from the GATE_BINARY_DIR compile-time macro.
const std::string kTool = std::string(GATE_BINARY_DIR) + "/catalogue";

// One index is built for the whole suite in SetUpTestSuite; the tests only read it, apart from the
// two sibling directories that FailuresAndUsage adds under root_.
class CatalogueIndexCommands : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string tmpl = (fs::temp_directory_path() / "gate-inspect-XXXXXX").string();
        // mkdtemp replaces XXXXXX inside tmpl's buffer, so tmpl then holds the name of the
        // directory it created.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        dir_ = (root_ / "medium").string();

        TIndexInfo info;
        info.IndexName = "Test medium";
        info.MediumType = "CD-ROM";
        // The date is 14:30:15, while document 0 is 14:30:14. The info test expects the odd second
        // back, so CreateDate keeps seconds that a DOS timestamp cannot.
        info.CreateDate = *EncodeCreateDate({2001, 11, 5, 14, 30, 15});
        TCatalogueWriter writer(dir_, info);
        // Keyword numbers by first appearance: cat 0, concat 1, Catalogue 2, cats 3, docs 4.
        const TKeywordOccurrence first[] = {{"cat", 10}, {"concat", 40}, {"Catalogue", 20}};
        const TKeywordOccurrence second[] = {{"cats", 100}, {"cat", 100}};
        const TKeywordOccurrence third[] = {{"Catalogue", 101}, {"docs", 101}};
        // All three documents use even seconds, which the 2-second resolution of DOS times stores
        // exactly.
        writer.AddDocument({"C:\\Docs\\cat.txt", PackDosDateTime(2001, 11, 5, 14, 30, 14), 1234,
                            'F', first, "The cat sat."});
        // 4000000000 does not fit in a signed 32-bit number; read that way it becomes 4000000000 -
        // 4294967296 = -294967296, the Size the doc test expects.
        writer.AddDocument({"C:\\Docs\\cats.doc", PackDosDateTime(2002, 1, 2, 3, 4, 6), 4000000000u,
                            'F', second, ""});
        // The content is given with an explicit length so the NUL bytes stay in it; the content
        // test expects the same 15 bytes back.
        writer.AddDocument({"C:\\Docs", PackDosDateTime(1999, 12, 31, 23, 59, 58), 0, 'D', third,
                            std::string_view("line\r\nbinary\0\xFF", 15)});
        // Finish is called before any test runs the tool on dir_.
        writer.Finish();
    }
    // Removes the whole mkdtemp directory, including the empty and damaged directories that
    // FailuresAndUsage creates.
    static void TearDownTestSuite() { fs::remove_all(root_); }

    // args is taken by value so the tool path can be put in front without changing the caller's
    // vector.
    static ProcessResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), kTool);
        return RunProcess(args);
    }

    // Static inline members carry the paths from SetUpTestSuite to every test.
    static inline fs::path root_;
    static inline std::string dir_;
};

TEST_F(CatalogueIndexCommands, KeywordLookupsFollowTheEnginesSequences) {
    struct Case {
        std::vector<std::string> options;
        std::string word;
        std::string out;
    };
    // Blocks: c (cat, cats, concat), then C (Catalogue), then d (docs). Ignoring
    // case, a letter reads its lower-case block and the next one, so a substring
    // lookup meets each block twice (c and C from 'C' and from 'c', d from 'D'
    // and from 'd').
    const Case cases[] = {
        {{}, "cat", "0\n"},
        {{}, "CAT", "0\n"},
        {{"--case"}, "cat", "0\n"},
        {{"--case"}, "CAT", ""},
        {{"--prefix"}, "cat", "0\n3\n2\n"},
        {{"--prefix", "--case"}, "cat", "0\n3\n"},
        {{"--case", "--prefix"}, "Cat", "2\n"},
        {{"--substring", "--case"}, "at", "2\n0\n3\n1\n"},
        {{"--substring"}, "at", "0\n3\n1\n2\n0\n3\n1\n2\n"},
        {{"--substring"}, "ocs", "4\n4\n"},
        {{"--substring", "--case"}, "ocs", "4\n"},
        {{}, "dog", ""},
    };
    // Every lookup, even one with no hits such as "dog", exits with 0 and writes nothing to
    // standard error.
    for (const Case& c : cases) {
        std::vector<std::string> args = {"keywords", dir_, c.word};
        // Options go after the word, so the tool must accept options after positional arguments.
        args.insert(args.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(testing::PrintToString(args));
        const ProcessResult r = Run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(CatalogueIndexCommands, RecordsListsAndExtracts) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // doc prints four Key=Value lines with the date as DD.MM.YYYY HH:MM:SS. fan N lists the
    // occurrences of keyword N.
    const Case cases[] = {
        {{"doc", dir_, "0"},
         "Path=C:\\Docs\\cat.txt\nDateTime=05.11.2001 14:30:14\nSize=1234\nFlag=F\n"},
        // The engine reads sizes as signed 32-bit numbers.
        {{"doc", dir_, "1"},
         "Path=C:\\Docs\\cats.doc\nDateTime=02.01.2002 03:04:06\nSize=-294967296\nFlag=F\n"},
        {{"fan", dir_, "0"}, "0 10\n1 100\n"},
        {{"fan", dir_, "2"}, "0 20\n2 101\n"},
        {{"fan", dir_, "5"}, ""},
        {{"content", dir_, "0"}, "The cat sat."},
        {{"content", dir_, "1"}, ""},
        {{"content", dir_, "2"}, std::string("line\r\nbinary\0\xFF", 15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[2]);
        const ProcessResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

TEST_F(CatalogueIndexCommands, InfoPrintsOneLinePerField) {
    const ProcessResult r = Run({"info", dir_});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // FilesCount=3 matches the three AddDocument calls. Category and MaxWordsCount are not set in
    // SetUpTestSuite, yet must appear with these values.
    for (const char* line :
         {"IndexName=Test medium\n", "MediumType=CD-ROM\n", "FilesCount=3\n",
          "CreateDate=05.11.2001 14:30:15\n", "Category=CD-ROM\n", "MaxWordsCount=2000\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
    // Lines end with \n only, with no \r.
    EXPECT_EQ(r.out.find('\r'), std::string::npos);
    // Fixes the number of printed fields at 26 lines.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 26);
}

TEST_F(CatalogueIndexCommands, FailuresAndUsage) {
    const std::string empty = (root_ / "empty").string();
    const std::string damaged = (root_ / "damaged").string();
    fs::create_directories(empty);
    fs::create_directories(damaged);
    // The literal is split because c and a are hex digits: a single "\x04cat" would read the
    // escape as \x04ca.
    std::ofstream(damaged + "/KW_FAN.IDX") << "\x01\x04"
                                              "cat\x03\x01\x02\x03";
    // A letter table whose offsets are not numbers, such as "zero".
    std::ofstream(damaged + "/KW_FAN.IDY") << "c=zero\r\nd=9\r\n";

    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string err;  // the whole message for failures; a part of it for usage errors
    };
    const Case cases[] = {
        {{"info", "/nonexistent/medium"},
         1,
         "cannot open /nonexistent/medium: No such file or directory\n"},
        {{"info", kTool}, 1, "cannot open " + kTool + ": Not a directory\n"},
        {{"doc", empty, "0"},
         1,
         "cannot open " + empty + "/DOC_FAN.IDX: No such file or directory\n"},
        {{"doc", dir_, "3"}, 1, "no document 3 in " + dir_ + "\n"},
        {{"doc", dir_, "x"}, 2, "N must be a number"},
        {{"fan", dir_, "-1"}, 2, "N must be a number"},
        {{"content", dir_, "2147483648"}, 2, "N must be a number"},
        {{"content", dir_}, 2, "content takes DIR and N"},
        {{"keywords", dir_}, 2, "keywords takes DIR and WORD"},
        {{"keywords", dir_, "cat", "--prefix", "--substring"}, 2, "exclude each other"},
        {{"keywords", dir_, "cat", "--exact"}, 2, "unknown option '--exact'"},
        {{"info", dir_, dir_}, 2, "info takes exactly one DIR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ProcessResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, "");
        // Runtime failures print the exact bare message. Usage errors are matched by substring and
        // must start with "catalogue CMD: " and end with that command's help hint.
        if (c.exitCode == 1) {
            EXPECT_EQ(r.err, c.err);
        } else {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
            EXPECT_TRUE(r.err.starts_with("catalogue " + c.args[0] + ": ")) << r.err;
            EXPECT_TRUE(r.err.ends_with("\nTry 'catalogue " + c.args[0] + " --help'.\n"));
        }
    }

    // A letter table whose offsets are not numbers: an error, not a crash or a miss.
    const ProcessResult r = Run({"keywords", damaged, "cat"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");

    // The top-level help lists the synopsis of every inspection command as well as expand.
    const ProcessResult help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* synopsis : {"info DIR", "keywords DIR WORD [--case] [--prefix | --substring]",
                                 "doc DIR N", "fan DIR N", "content DIR N", "expand FILE"})
        EXPECT_NE(help.out.find(synopsis), std::string::npos) << synopsis;
}

}  // namespace
