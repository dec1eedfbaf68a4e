// Walking every record of a document list front to back, on bytes spelled out
// and on a list written by the writer.
#include "indexfiles/DocumentListWalk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "../support/TempDir.h"

using namespace std::string_literals;

namespace {

std::string rec3(const std::string& text, std::uint32_t n) {
    std::string r = "\x04" + text + "\x03";
    for (int i = 0; i < 3; ++i) r += static_cast<char>((n >> (8 * i)) & 0xFF);
    return r + "\x01";
}

std::string walked(std::string_view bytes, bool atEnd, std::size_t* taken = nullptr) {
    std::string seen;
    const std::size_t n =
        WalkDocumentRecords(bytes, 3, atEnd, [&](std::int32_t number, std::string_view text) {
            seen += std::to_string(number) + ":" + std::string(text) + " ";
            return true;
        });
    if (taken) *taken = n;
    return seen;
}

TEST(DocumentListWalk, RecordsAndDamage) {
    const struct {
        std::string bytes;
        const char* records;
    } cases[] = {
        {rec3("a", 0) + rec3("bb", 1), "0:a 1:bb "},
        // A number may hold any byte, control bytes included.
        {rec3("x", 0x030104), "196868:x "},
        // Junk before, between and after records is skipped.
        {"zz" + rec3("a", 5) + "\x02q" + rec3("b", 6) + "tail", "5:a 6:b "},
        // A record without its closing 01, or with another mark, is dropped.
        {"\x04"
         "a\x03\x01\x02\x03\x02" +
             rec3("b", 7),
         "7:b "},
        {"\x04"
         "a\x01" +
             rec3("b", 8),
         "8:b "},
        {"\x04"
         "a\x04"
         "b\x03\x09\x00\x00\x01"s,
         "9:b "},
        {"\x04\x03\x01\x00\x00\x01"s, "1: "},
        {"", ""},
        {"\x04", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(walked(c.bytes, true), c.records) << c.records;
}

TEST(DocumentListWalk, CutRecordWaitsForMoreBytes) {
    const std::string whole = rec3("first", 1) + rec3("second", 2);
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        std::size_t taken = 0;
        std::string seen = walked(std::string_view(whole).substr(0, cut), false, &taken);
        seen += walked(std::string_view(whole).substr(taken), true);
        EXPECT_EQ(seen, "1:first 2:second ") << cut;
    }
}

TEST(DocumentListWalk, WholeFileInChunksAndEarlyEnd) {
    TTempDir dir("gate-walk");
    const std::string file = dir.File("DOC_FAN.IDX");
    std::string bytes;
    // Over several 256 KiB chunks, with one record longer than a chunk.
    for (std::uint32_t n = 0; n < 20000; ++n) {
        bytes += rec3(n == 9000 ? std::string(300000, 'L') : "/p/" + std::to_string(n), n);
    }
    WriteFile(file, bytes);
    const int fd = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::int32_t expected = 0;
    std::size_t longText = 0;
    WalkDocumentList(fd, file, 3, [&](std::int32_t number, std::string_view text) {
        EXPECT_EQ(number, expected++);
        if (number == 9000) longText = text.size();
        return true;
    });
    EXPECT_EQ(expected, 20000);
    EXPECT_EQ(longText, 300000u);

    int visits = 0;
    WalkDocumentList(fd, file, 3, [&](std::int32_t, std::string_view) { return ++visits < 3; });
    EXPECT_EQ(visits, 3);
    ::close(fd);
}

}  // namespace
