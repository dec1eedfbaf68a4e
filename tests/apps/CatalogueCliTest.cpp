// The catalogue tool as a program: arguments, exit codes, binary-safe stdio.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "../support/Subprocess.h"
#include "../support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Path of the catalogue executable, built from the GATE_BINARY_DIR macro, which must be defined
// when this file is compiled; every test starts it as a child process through RunProcess.
const std::string kTool = std::string(GATE_BINARY_DIR) + "/catalogue";

// Each test gets one scratch file whose name includes the process id, so test processes running at
// the same time do not share it.
class CatalogueCli : public ::testing::Test {
  protected:
    void TearDown() override {
        // The error_code overload of remove does not throw when a test never wrote the file.
        std::error_code ignored;
        std::filesystem::remove(file_, ignored);
    }
    // A scratch file holding `bytes`; its path.
    std::string writeFile(const std::string& bytes) {
        // Binary mode keeps bytes such as \r\n and NUL unchanged. The temporary stream is
        // destroyed at the end of this statement, which flushes and closes the file before a child
        // process reads it. Each call overwrites the same path, so only the latest content
        // survives.
        std::ofstream(file_, std::ios::binary) << bytes;
        return file_.string();
    }

    std::filesystem::path file_ = std::filesystem::temp_directory_path() /
                                  ("gate-catalogue-" + std::to_string(getpid()) + ".bin");
};

std::string sampleBytes() {
    // The fixed seed gives the same numbers on every run, so the sample and any failure repeat
    // exactly.
    std::mt19937 rng(3);
    std::string s;
    // Appends 3000 entries, each ending in a number from 0 to 49 (rng() % 50).
    for (int i = 0; i < 3000; ++i) s += "entry\r\n\0\x1A|" + std::to_string(rng() % 50);
    // The pointer-and-length constructor keeps both NUL bytes, which a plain literal conversion
    // would stop at, so the sample ends in 00 00 FF.
    s += std::string("\0\0\xFF", 3);
    return s;
}

TEST_F(CatalogueCli, CompressThenExpandGivesTheInputBack) {
    const std::string data = sampleBytes();
    struct Case {
        std::vector<std::string> args;
        std::string method;
    };
    // The default method and an explicit --method lh5 must both write an LH5 block; --method=non
    // checks the joined option form.
    const Case cases[] = {
        {{kTool, "compress"}, "LH5"},
        {{kTool, "compress", "--method", "lh5"}, "LH5"},
        {{kTool, "compress", "--method=non"}, "NON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // compress reads the data from standard input and writes the block to standard output.
        const ProcessResult packed = RunProcess(c.args, data);
        ASSERT_EQ(packed.exitCode, 0) << packed.err;
        // The header's first 8 bytes are the 5-byte magic (built with an explicit length) followed
        // by the 3-letter method name.
        EXPECT_EQ(packed.out.substr(0, 8), std::string("SPIS\x1A", 5) + c.method);
        // expand takes a file argument rather than standard input, so the block goes through the
        // scratch file.
        const ProcessResult back = RunProcess({kTool, "expand", writeFile(packed.out)});
        ASSERT_EQ(back.exitCode, 0) << back.err;
        // EXPECT_TRUE on == reports only that the strings differ, instead of printing both large
        // binary strings.
        EXPECT_TRUE(back.out == data);
        EXPECT_EQ(back.err, "");
    }
}

TEST_F(CatalogueCli, ExpandPassesOtherBytesThroughUnchanged) {
    // The explicit length of 13 keeps the trailing NUL and 0x01, so the check also covers binary
    // bytes in non-block input.
    const std::string data("not a block\0\x01", 13);
    const ProcessResult r = RunProcess({kTool, "expand", writeFile(data)});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, data);
}

TEST_F(CatalogueCli, ExpandReportsFailuresWithExitOne) {
    std::string damaged = RunProcess({kTool, "compress"}, sampleBytes()).out;
    // Ensures index 13 exists and that compress produced a real block before a byte is changed.
    ASSERT_GT(damaged.size(), 100u);
    // Flipping the lowest bit changes one stored checksum byte while leaving the header readable.
    damaged[13] ^= 0x01;  // checksum field
    const std::string damagedPath = writeFile(damaged);

    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {"damaged block",
         {kTool, "expand", damagedPath},
         "Bad checksum during expansion -- data may be invalid\n"},
        {"missing file",
         {kTool, "expand", "/nonexistent/gate.idx"},
         "cannot open /nonexistent/gate.idx: No such file or directory\n"},
        {"directory", {kTool, "expand", "/"}, "cannot read /: Is a directory\n"},
    };
    // Runtime failures exit with 1, write nothing to standard output, and print the bare message
    // with no command prefix.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult r = RunProcess(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(CatalogueCli, UsageOnHelpAndOnBadArguments) {
    const ProcessResult help = RunProcess({kTool, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("usage: catalogue"), std::string::npos);
    EXPECT_NE(help.out.find("compress [--method lh5|non]"), std::string::npos);
    EXPECT_NE(help.out.find("expand FILE"), std::string::npos);

    const std::vector<std::vector<std::string>> bad = {
        {kTool},
        {kTool, "frobnicate"},
        {kTool, "expand"},
        {kTool, "expand", "a", "b"},
        {kTool, "compress", "--method", "zip"},
        {kTool, "compress", "--method"},
        {kTool, "compress", "extra"},
    };
    // Usage errors exit with 2 and print a hint on standard error, never on standard output.
    for (const auto& args : bad) {
        // Labels each case with up to two words after the tool path, or "none" when only the tool
        // is given.
        SCOPED_TRACE(args.size() > 1 ? args[1] + (args.size() > 2 ? " " + args[2] : "") : "none");
        const ProcessResult r = RunProcess(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Try 'catalogue"), std::string::npos) << r.err;
    }
}

// The first line of `text`.
std::string firstLine(const std::string& text) {
    // When there is no newline, find returns npos and substr keeps the whole text; empty text
    // gives an empty line.
    return text.substr(0, text.find('\n'));
}

TEST_F(CatalogueCli, VersionCommandHelpAndOneLineUsageErrors) {
    TTempDir tmp("gate-catalogue-cli");
    const std::string src = tmp.Path().string();
    const std::string index = tmp.File("indexes/disk");
    const std::string file = writeFile("x");
    // An index directory holding an empty INDEX.IDX, which search should recognise when it is
    // wrongly given as the index root.
    fs::create_directories(tmp.Path() / "indexes" / "one");
    WriteFile(tmp.Path() / "indexes" / "one" / "INDEX.IDX", "");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out;  // first line of standard output
        std::string err;  // first line of standard error
    };
    const Case cases[] = {
        {{"--version"}, 0, "catalogue 1.0", ""},
        {{"scan", "--help"},
         0,
         "usage: catalogue scan [OPTIONS] SOURCE_DIR INDEX_ROOT/NAME | INDEX_ROOT/",
         ""},
        {{"search", "-h"},
         0,
         "usage: catalogue search [--level 0|1|2|3] [--case] [--limit N] [--kinds dfc] [--threads "
         "N] INDEX_ROOT QUERY...",
         ""},
        {{}, 2, "", "catalogue: no command given"},
        {{"--bogus"}, 2, "", "catalogue: unknown command '--bogus'"},
        {{"scan", "--bogus", src, index}, 2, "", "catalogue scan: unknown option '--bogus'"},
        {{"scan", "--archive-depth", "0", src, index},
         2,
         "",
         "catalogue scan: bad value '0' for --archive-depth"},
        {{"scan", "--archive-depth=9", src, index},
         2,
         "",
         "catalogue scan: bad value '9' for --archive-depth"},
        {{"scan", "--jobs", "none", src, index},
         2,
         "",
         "catalogue scan: bad value 'none' for --jobs"},
        {{"search", "--level", "4", src, "x"},
         2,
         "",
         "catalogue search: bad value '4' for --level"},
        {{"search", "/nonexistent/root", "word"},
         1,
         "",
         "catalogue search: cannot open the index root /nonexistent/root: No such file or "
         "directory"},
        {{"search", file, "word"},
         1,
         "",
         "catalogue search: the index root " + file + " is not a directory"},
        {{"search", tmp.File("indexes/one"), "word"},
         0,
         "0 hits, 0 candidates",
         "catalogue search: warning: " + tmp.File("indexes/one") +
             " is an index directory; the index root is the directory that holds index "
             "directories"},
        {{"scan", "--quiet", src, tmp.File("no/such/place")},
         1,
         "",
         "catalogue scan: " + tmp.File("no/such") +
             " does not exist; create it, or give --parents"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {kTool};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args[0] + " " + c.args.back());
        const ProcessResult r = RunProcess(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        // Only a prefix of the first line is compared. An empty expected value turns this check
        // into "" == "", so standard output is unchecked in error cases.
        EXPECT_EQ(firstLine(r.out).substr(0, c.out.size()), c.out);
        EXPECT_EQ(firstLine(r.err), c.err);
        // A usage error's whole standard error must be exactly two lines. who is the text before
        // the first colon; for example "catalogue scan: unknown option..." gives the hint "Try
        // 'catalogue scan --help'.".
        if (c.exitCode == 2) {
            const std::string who = c.err.substr(0, c.err.find(':'));
            EXPECT_EQ(r.err, c.err + "\nTry '" + who + " --help'.\n");
        }
    }
    // A command's help is that command's only.
    const ProcessResult help = RunProcess({kTool, "scan", "--help"});
    // The scan help names its own option but not the compress command.
    EXPECT_NE(help.out.find("--archive-depth"), std::string::npos);
    EXPECT_EQ(help.out.find("compress"), std::string::npos);
    // The scan above, without --parents, failed before creating anything under the temporary
    // directory.
    EXPECT_FALSE(fs::exists(tmp.Path() / "no"));

    // --parents makes the missing directories.
    const ProcessResult parents =
        RunProcess({kTool, "scan", "--quiet", "--parents", src, tmp.File("no/such/place")});
    EXPECT_EQ(parents.exitCode, 0) << parents.err;
    // With --parents, all three missing levels are created and the index is written into the last
    // one.
    EXPECT_TRUE(fs::exists(tmp.Path() / "no" / "such" / "place" / "INDEX.IDX"));
}

}  // namespace
