// catalogue synth as a program: arguments, the index directories and the path list.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/Subprocess.h"
#include "../support/TempDir.h"

namespace {

namespace fs = std::filesystem;

const std::string kTool = std::string(GATE_BINARY_DIR) + "/catalogue";

TEST(CatalogueSynth, WritesTheIndexesAndOnePathPerDocument) {
    TTempDir tmp("gate-catalogue-synth");
    const std::string root = tmp.File("root");
    const std::string paths = tmp.File("paths.txt");
    // "--documents=40" uses the equals form, while the other options pass their value as a
    // separate argument; both forms must be accepted.
    const ProcessResult r = RunProcess({kTool, "synth", "--indexes", "3", "--documents=40",
                                        "--seed", "9", "--paths", paths, root});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Index directories are named synth- plus a four-digit number counted from 1. Three indexes
    // give synth-0001 to synth-0003, and synth-0004 must not exist.
    for (const char* name : {"synth-0001", "synth-0002", "synth-0003"}) {
        EXPECT_TRUE(fs::exists(fs::path(root) / name / "INDEX.IDX")) << name;
    }
    EXPECT_FALSE(fs::exists(fs::path(root) / "synth-0004"));
    const std::string list = ReadFile(paths);
    // The path list holds one newline-ended line for each document of each index: 3 indexes × 40
    // documents = 120 lines.
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 3 * 40);
    EXPECT_TRUE(list.ends_with('\n'));

    const ProcessResult doc = RunProcess({kTool, "doc", root + "/synth-0001", "0"});
    ASSERT_EQ(doc.exitCode, 0) << doc.err;
    // The first entry of the list must match the Path line of document 0 in the first index.
    EXPECT_EQ(doc.out.substr(0, doc.out.find('\n')), "Path=" + list.substr(0, list.find('\n')));
}

TEST(CatalogueSynth, RejectsBadArguments) {
    TTempDir tmp("gate-catalogue-synth");
    const std::string root = tmp.File("root");
    // The cases in order: no --indexes, no --documents, no root, zero indexes, a non-numeric
    // count, a negative seed, an unknown option, two roots, and an option left without its value.
    const std::vector<std::vector<std::string>> cases = {
        {kTool, "synth", "--documents", "5", root},
        {kTool, "synth", "--indexes", "1", root},
        {kTool, "synth", "--indexes", "1", "--documents", "5"},
        {kTool, "synth", "--indexes", "0", "--documents", "5", root},
        {kTool, "synth", "--indexes", "x", "--documents", "5", root},
        {kTool, "synth", "--indexes", "1", "--documents", "5", "--seed", "-1", root},
        {kTool, "synth", "--indexes", "1", "--documents", "5", "--bogus", "1", root},
        {kTool, "synth", "--indexes", "1", "--documents", "5", root, root},
        {kTool, "synth", "--indexes", "1", "--documents"},
    };
    for (const auto& args : cases) {
        const ProcessResult r = RunProcess(args);
        EXPECT_EQ(r.exitCode, 2) << args.back();
        // Usage errors exit with code 2 and prefix their message with "catalogue synth: ".
        EXPECT_TRUE(r.err.starts_with("catalogue synth: ")) << r.err;
    }
    // None of the rejected calls may create the root directory.
    EXPECT_FALSE(fs::exists(root));

    // The parent directory of the path list does not exist. This is a run-time failure, so the
    // exit code is 1, not the usage code 2.
    const ProcessResult unwritable =
        RunProcess({kTool, "synth", "--indexes", "1", "--documents", "5", "--paths",
                    tmp.File("missing/paths.txt"), root});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_NE(unwritable.err, "");
}

TEST(CatalogueSynth, HelpMentionsThePathList) {
    const ProcessResult r = RunProcess({kTool, "--help"});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("synth --indexes N --documents M"), std::string::npos);
    EXPECT_NE(r.out.find("search tools"), std::string::npos);
}

}  // namespace
