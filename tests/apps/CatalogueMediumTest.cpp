// catalogue scan fills the medium fields of INDEX.IDX from the mount of the source,
// the options take precedence, and an index root as the target picks the name.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "../support/Subprocess.h"
#include "../support/TempDir.h"

namespace {

namespace fs = std::filesystem;

const std::string kTool = std::string(GATE_BINARY_DIR) + "/catalogue";

std::map<std::string, std::string> Info(const fs::path& index) {
    const ProcessResult r = RunProcess({kTool, "info", index.string()});
    std::map<std::string, std::string> fields;
    std::size_t at = 0;
    while (at < r.out.size()) {
        const std::size_t end = r.out.find('\n', at);
        const std::string line = r.out.substr(at, end - at);
        at = end == std::string::npos ? r.out.size() : end + 1;
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return fields;
}

}  // namespace

TEST(CatalogueMedium, DetectedFieldsAndOptions) {
    TTempDir tmp("gate-catalogue-medium");
    const fs::path src = tmp.Path() / "Letters 2020";
    fs::create_directories(src);
    WriteFile(src / "note.txt", "words");
    const fs::path root = tmp.Path() / "indexes";
    fs::create_directories(root);

    // A directory below the root of its file system: a folder of that medium. The
    // target is the index root, so the index is named after the directory.
    ProcessResult r = RunProcess({kTool, "scan", "--quiet", src.string(), root.string() + "/"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, std::string> info = Info(root / "Letters 2020");
    EXPECT_EQ(info["IndexName"], "Letters 2020");
    EXPECT_EQ(info["MediumType"], "Folder");
    EXPECT_EQ(info["RootDir"], fs::canonical(src).string());
    EXPECT_FALSE(info["MediumSN"].empty());
    EXPECT_LE(info["MediumSN"].size(), 10u);
    EXPECT_NE(info["VolumeSize"], "0");
    EXPECT_NE(info["VolumeFree"], "");

    // The options win; a label names the index when --name is not given.
    r = RunProcess({kTool, "scan", "--quiet", "--label", "BOX 7/disc 2", "--type", "DVD",
                    "--description", "Letters, scanned", src.string(), root.string() + "/"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    info = Info(root / "BOX 7_disc 2");
    EXPECT_EQ(info["IndexName"], "BOX 7/disc 2");
    EXPECT_EQ(info["MediumLabel"], "BOX 7/disc 2");
    EXPECT_EQ(info["MediumType"], "DVD");
    EXPECT_EQ(info["Category"], "DVD");
    EXPECT_EQ(info["Description"], "Letters, scanned");

    r = RunProcess({kTool, "scan", "--quiet", "--name", "Mail", "--label", ".x", src.string(),
                    root.string() + "/"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Info(root / "Mail")["MediumLabel"], ".x");

    // A name that would hide the directory from the gateway is made visible.
    r = RunProcess(
        {kTool, "scan", "--quiet", "--name", ".secret", src.string(), root.string() + "/"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(root / "_secret" / "INDEX.IDX"));

    // An index directory given with a slash is rescanned in place.
    r = RunProcess({kTool, "scan", "--quiet", "--name", "Again", src.string(),
                    (root / "Mail").string() + "/"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Info(root / "Mail")["IndexName"], "Again");
    EXPECT_FALSE(fs::exists(root / "Mail" / "Again"));
}
