#include "indexfiles/FileRead.h"

#include "../support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <barrier>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Number of this process's descriptors open on `path`.
int openDescriptorsOn(const fs::path& path) {
    int n = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkEc;
        if (fs::read_symlink(entry.path(), linkEc) == path) ++n;
    }
    return n;
}

class FileReadTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = tmp_.Path(); }
    void TearDown() override {
        std::string unused;
        ReadFileSlice("", 0, 0, unused);
    }

    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path p = dir_ / name;
        WriteFile(p, bytes);
        return p.string();
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    TTempDir tmp_{"gate-fileread"};
    fs::path dir_;
};

// Reads a slice and returns the EInOutError code it raised, or 0.
int sliceError(const std::string& name, std::int32_t offset, std::int32_t count,
               std::string& data) {
    try {
        ReadFileSlice(name, offset, count, data);
    } catch (const EInOutError& e) {
        return e.code();
    }
    return 0;
}

const std::string kSixteen = "0123456789ABCDEF";

TEST_F(FileReadTest, LoadFileToStringReplacesDataWithTheWholeFile) {
    const std::string bytes("a\0b\r\n\xff", 6);
    std::string data = "previous contents, longer than the file";
    LoadFileToString(write("whole.bin", bytes), data);
    EXPECT_EQ(data, bytes);

    LoadFileToString(write("empty.bin", ""), data);
    EXPECT_EQ(data, "");
}

TEST_F(FileReadTest, LoadFileToStringLeavesDataAloneWhenThereIsNoFileToRead) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    fs::create_directory(path("subdir"));
    for (const std::string& name : {std::string(), path("missing"), path("subdir"), path("fifo")}) {
        std::string data = "untouched";
        LoadFileToString(name, data);
        EXPECT_EQ(data, "untouched") << "name: " << name;
    }
}

TEST_F(FileReadTest, SliceOffsetsAboveTwoLoseTwoAndSlicesStopAtEndOfFile) {
    const std::string name = write("sixteen.bin", kSixteen);
    struct Case {
        std::int32_t offset, count;
        const char* expected;
    };
    const Case cases[] = {
        {0, 3, "012"},
        {1, 3, "123"},
        {2, 3, "234"},
        {3, 3, "123"},
        {10, 3, "89A"},
        {14, 10, "CDEF"},
        {17, 4, "F"},
        {18, 1, ""},
        {100, 5, ""},
        {4, 0, ""},
        {4, -5, ""},
        {0, INT32_MAX, "0123456789ABCDEF"},
        {INT32_MAX, INT32_MAX, ""},
    };
    for (const Case& c : cases) {
        std::string data = "junk";
        ReadFileSlice(name, c.offset, c.count, data);
        EXPECT_EQ(data, c.expected) << "offset " << c.offset << " count " << c.count;
    }
}

TEST_F(FileReadTest, SliceErrorsCarryErrnoAndTheFileName) {
    const std::string missing = path("missing.idx");
    std::string data = "untouched";
    try {
        ReadFileSlice(missing, 0, 4, data);
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.code(), ENOENT);
        EXPECT_EQ(std::string(e.what()), std::string(std::strerror(ENOENT)) + ": " + missing);
    }
    EXPECT_EQ(data, "untouched");

    // The failed open left the cache empty: the next call opens afresh.
    ReadFileSlice(write("present.idx", kSixteen), 0, 4, data);
    EXPECT_EQ(data, "0123");
}

TEST_F(FileReadTest, SliceRejectsNegativeOffsetsAndNonRegularFilesWithoutBlocking) {
    const std::string name = write("sixteen.bin", kSixteen);
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    fs::create_directory(path("subdir"));
    struct Case {
        std::string name;
        std::int32_t offset, count;
        int error;
    };
    const Case cases[] = {
        {name, -1, 4, EINVAL},          {name, INT32_MIN, 4, EINVAL}, {name, -7, 0, EINVAL},
        {path("subdir"), 0, 4, EISDIR}, {path("fifo"), 0, 4, EINVAL},
    };
    for (const Case& c : cases) {
        std::string data = "untouched";
        EXPECT_EQ(sliceError(c.name, c.offset, c.count, data), c.error)
            << c.name << " offset " << c.offset;
        EXPECT_EQ(data, "untouched");
    }
    std::string data;
    ReadFileSlice(name, 5, 2, data);
    EXPECT_EQ(data, "34");
}

TEST_F(FileReadTest, RepeatedNameReadsThroughTheFileAlreadyOpen) {
    const std::string name = write("kept.idx", kSixteen);
    std::string data;
    ReadFileSlice(name, 0, 2, data);
    ReadFileSlice(name, 4, 2, data);
    EXPECT_EQ(openDescriptorsOn(name), 1);

    fs::remove(name);
    ReadFileSlice(name, 12, 4, data);
    EXPECT_EQ(data, "ABCD");
}

TEST_F(FileReadTest, NameDifferingOnlyInCaseClosesAndReopens) {
    const std::string name = write("kw_fan.idx", kSixteen);
    std::string data;
    ReadFileSlice(name, 0, 4, data);
    fs::rename(name, path("moved.idx"));

    EXPECT_EQ(sliceError(path("KW_FAN.IDX"), 0, 4, data), ENOENT);
    // Had the first file stayed open, this would still read from it.
    EXPECT_EQ(sliceError(name, 0, 4, data), ENOENT);
    EXPECT_EQ(data, "0123");
}

TEST_F(FileReadTest, EmptyNameClosesTheCacheAndLeavesDataAlone) {
    std::string data = "untouched";
    ReadFileSlice("", 0, 4, data);  // nothing open yet
    EXPECT_EQ(data, "untouched");

    const std::string name = write("closed.idx", kSixteen);
    ReadFileSlice(name, 0, 4, data);
    ReadFileSlice("", 0, 4, data);
    EXPECT_EQ(data, "0123");
    EXPECT_EQ(openDescriptorsOn(name), 0);
    fs::remove(name);
    EXPECT_EQ(sliceError(name, 0, 4, data), ENOENT);
}

TEST_F(FileReadTest, EachThreadHasItsOwnSliceCache) {
    const std::string a = write("a.idx", "AAAAAAAA");
    const std::string b = write("b.idx", "BBBBBBBB");
    std::barrier sync(2);
    std::string firstA, secondA, sliceB;
    int errorAOnFirstThread = -1, errorAOnSecondThread = 0;

    std::thread first([&] {
        ReadFileSlice(a, 0, 3, firstA);
        sync.arrive_and_wait();
        sync.arrive_and_wait();
        // a.idx is gone by now; this thread's handle must still be open.
        errorAOnFirstThread = sliceError(a, 0, 5, secondA);
    });
    std::thread second([&] {
        sync.arrive_and_wait();
        ReadFileSlice(b, 2, 3, sliceB);
        std::string unused;
        ReadFileSlice("", 0, 0, unused);
        fs::remove(a);
        errorAOnSecondThread = sliceError(a, 0, 1, unused);
        sync.arrive_and_wait();
    });
    first.join();
    second.join();

    EXPECT_EQ(firstA, "AAA");
    EXPECT_EQ(errorAOnFirstThread, 0);
    EXPECT_EQ(secondA, "AAAAA");
    EXPECT_EQ(sliceB, "BBB");
    EXPECT_EQ(errorAOnSecondThread, ENOENT);
}

TEST_F(FileReadTest, CachedFileIsClosedWhenItsThreadEnds) {
    const std::string name = write("thread.idx", kSixteen);
    int whileRunning = -1;
    std::thread reader([&] {
        std::string data;
        ReadFileSlice(name, 0, 4, data);
        whileRunning = openDescriptorsOn(name);
    });
    reader.join();
    EXPECT_EQ(whileRunning, 1);
    EXPECT_EQ(openDescriptorsOn(name), 0);
}

}  // namespace
