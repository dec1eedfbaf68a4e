// Document lists kept in memory: the same file is read once, a changed or
// swapped file afresh, and lists beyond the budget are left to the walk.
#include "search/DocumentListCache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "../support/TempDir.h"

namespace {

std::string rec3(const std::string& text, std::uint32_t n) {
    std::string r = "\x04" + text + "\x03";
    for (int i = 0; i < 3; ++i) r += static_cast<char>((n >> (8 * i)) & 0xFF);
    return r + "\x01";
}

std::string texts(const TDocumentRecords& records) {
    std::string out;
    for (const auto& r : records.records)
        out += std::to_string(r.number) + ":" + std::string(records.Text(r)) + " ";
    return out;
}

TEST(DocumentListCache, ReadOnceUntilTheFileChanges) {
    TTempDir dir("gate-listcache");
    const std::string file = dir.File("DOC_FAN.IDX");
    WriteFile(file, rec3("one", 0) + rec3("two", 1));
    TDocumentListCache cache(1 << 20);

    int fd = ::open(file.c_str(), O_RDONLY);
    const auto first = cache.Records(fd, file);
    ASSERT_TRUE(first);
    EXPECT_EQ(texts(*first), "0:one 1:two ");
    EXPECT_EQ(cache.Records(fd, file), first);  // the same records, not read again
    ::close(fd);

    // A rescan's new file (another inode) is read afresh.
    const std::string swapped = dir.File("new");
    WriteFile(swapped, rec3("three", 0));
    ::rename(swapped.c_str(), file.c_str());
    fd = ::open(file.c_str(), O_RDONLY);
    const auto second = cache.Records(fd, file);
    ASSERT_TRUE(second);
    EXPECT_EQ(texts(*second), "0:three ");
    ::close(fd);

    // A list of more than half the budget is not kept.
    TDocumentListCache small(16);
    fd = ::open(file.c_str(), O_RDONLY);
    EXPECT_FALSE(small.Records(fd, file));
    ::close(fd);
}

}  // namespace
