// The LHA archive helper the codec tests and benchmarks rely on, checked against
// archives made by an independent archiver and, when installed, by lhasa.
#include "../support/LhaArchive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Reads a file under the lh5 test data folder as raw bytes; a missing file fails the test through
// EXPECT_TRUE but still returns an empty string.
std::string readVector(const std::string& name) {
    std::ifstream in(std::string(GATE_TEST_DATA_DIR) + "/lh5/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LhaArchive, ReadsEveryHeaderLevel) {
    const std::string packed = readVector("few.lh5");
    const std::string original = readVector("few.out");
    // The checksum itself is checked first, because it then judges each member's stored CRC below.
    EXPECT_EQ(LhaCrc16("123456789"), 0xBB3D);
    // The three archives hold the same member, differing only in header level.
    for (int level = 0; level <= 2; ++level) {
        SCOPED_TRACE(level);
        const std::string archive = readVector("few-l" + std::to_string(level) + ".lzh");
        const auto m = ReadFirstLhaMember(archive);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->level, level);
        EXPECT_EQ(m->method, "-lh5-");
        EXPECT_EQ(m->originalSize, original.size());
        // The packed bytes must equal few.lh5 exactly, so the header must be measured and skipped
        // byte for byte.
        EXPECT_EQ(m->packed, packed);
        EXPECT_EQ(m->crc16, LhaCrc16(original));
        EXPECT_EQ(m->name, "few");
        // Cut anywhere before the end of the packed data, it is no archive.
        const std::size_t end = archive.size() - 1;  // the last byte ends the archive
        // Prefix lengths run from 0 to size minus 2; for a 100-byte archive, prefixes of 0 through
        // 98 bytes must all be refused.
        for (std::size_t n = 0; n < end; ++n)
            EXPECT_FALSE(ReadFirstLhaMember(archive.substr(0, n))) << n;
    }
}

TEST(LhaArchive, WrittenArchivesReadBack) {
    for (int level : {0, 1}) {
        const std::string archive =
            WriteLhaArchive("-lh5-", "PACKED", "original", "name.bin", level);
        const auto m = ReadFirstLhaMember(archive);
        ASSERT_TRUE(m) << level;
        EXPECT_EQ(m->level, level);
        EXPECT_EQ(m->method, "-lh5-");
        // 8 is the length of "original".
        EXPECT_EQ(m->originalSize, 8u);
        EXPECT_EQ(m->packed, "PACKED");
        EXPECT_EQ(m->crc16, LhaCrc16("original"));
        EXPECT_EQ(m->name, "name.bin");
    }
}

TEST(LhaArchive, WrittenArchivesExtractWithLhasa) {
    if (std::system("command -v lhasa >/dev/null 2>&1") != 0) GTEST_SKIP() << "lhasa not installed";
    const std::string original = readVector("text.out");
    std::string pattern = (std::filesystem::temp_directory_path() / "lha-archive-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX inside pattern, so pattern then names the created directory.
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const std::filesystem::path dir(pattern);
    for (int level : {0, 1}) {
        const auto path = dir / ("t" + std::to_string(level) + ".lzh");
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before lhasa reads it.
        std::ofstream(path, std::ios::binary)
            << WriteLhaArchive("-lh5-", readVector("text.lh5"), original, "text.out", level);
        const std::string command = "lhasa pq '" + path.string() + "'";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_TRUE(pipe);
        std::string got;
        char buffer[65536];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) got.append(buffer, n);
        EXPECT_EQ(pclose(pipe), 0) << level;
        // A plain comparison keeps a mismatch from printing the whole text.
        EXPECT_TRUE(got == original) << level;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
