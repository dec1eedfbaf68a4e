// The catalogue tool as a program: arguments, exit codes, binary-safe stdio.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "../support/Subprocess.h"

namespace {

const std::string kTool = std::string(GATE_BINARY_DIR) + "/catalogue";

class CatalogueCli : public ::testing::Test {
  protected:
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove(file_, ignored);
    }
    // A scratch file holding `bytes`; its path.
    std::string writeFile(const std::string& bytes) {
        std::ofstream(file_, std::ios::binary) << bytes;
        return file_.string();
    }

    std::filesystem::path file_ = std::filesystem::temp_directory_path() /
                                  ("gate-catalogue-" + std::to_string(getpid()) + ".bin");
};

std::string sampleBytes() {
    std::mt19937 rng(3);
    std::string s;
    for (int i = 0; i < 3000; ++i) s += "entry\r\n\0\x1A|" + std::to_string(rng() % 50);
    s += std::string("\0\0\xFF", 3);
    return s;
}

TEST_F(CatalogueCli, CompressThenExpandGivesTheInputBack) {
    const std::string data = sampleBytes();
    struct Case {
        std::vector<std::string> args;
        std::string method;
    };
    const Case cases[] = {
        {{kTool, "compress"}, "LH5"},
        {{kTool, "compress", "--method", "lh5"}, "LH5"},
        {{kTool, "compress", "--method=non"}, "NON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const ProcessResult packed = RunProcess(c.args, data);
        ASSERT_EQ(packed.exitCode, 0) << packed.err;
        EXPECT_EQ(packed.out.substr(0, 8), std::string("SPIS\x1A", 5) + c.method);
        const ProcessResult back = RunProcess({kTool, "expand", writeFile(packed.out)});
        ASSERT_EQ(back.exitCode, 0) << back.err;
        EXPECT_TRUE(back.out == data);
        EXPECT_EQ(back.err, "");
    }
}

TEST_F(CatalogueCli, ExpandPassesOtherBytesThroughUnchanged) {
    const std::string data("not a block\0\x01", 13);
    const ProcessResult r = RunProcess({kTool, "expand", writeFile(data)});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, data);
}

TEST_F(CatalogueCli, ExpandReportsFailuresWithExitOne) {
    std::string damaged = RunProcess({kTool, "compress"}, sampleBytes()).out;
    ASSERT_GT(damaged.size(), 100u);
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
    for (const auto& args : bad) {
        SCOPED_TRACE(args.size() > 1 ? args[1] + (args.size() > 2 ? " " + args[2] : "") : "none");
        const ProcessResult r = RunProcess(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("usage: catalogue"), std::string::npos) << r.err;
    }
}

}  // namespace
