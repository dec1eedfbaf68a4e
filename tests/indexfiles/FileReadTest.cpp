/*
 * Tests the low-level file reading helpers: LoadFileToString, OpenRegularFile and ReadFileSliceAt.
 * Each test writes its files into a fresh temporary directory through the fixture. TOpenFile holds
 * the descriptor that slice reads use, and errorOf turns an EInOutError into its errno code so
 * table-driven cases can compare codes. The tests pin down the slice offset rule, in which offsets
 * above 2 are moved back by 2. They also check that slices read by position without moving the
 * descriptor, and that errors carry errno and the file name.
 */
#include "indexfiles/FileRead.h"

#include "../support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

class FileReadTest : public ::testing::Test {
  protected:
    // Creates the file under the test's own directory and returns its full path; path() below only
    // builds a name and creates nothing.
    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path p = tmp_.Path() / name;
        WriteFile(p, bytes);
        return p.string();
    }
    std::string path(const std::string& name) const { return tmp_.File(name); }

    TTempDir tmp_{"gate-fileread"};
};

// A file opened by OpenRegularFile, closed with the object.
struct TOpenFile {
    explicit TOpenFile(const std::string& name) : fd(OpenRegularFile(name)) {}
    ~TOpenFile() { ::close(fd); }
    TOpenFile(const TOpenFile&) = delete;
    TOpenFile& operator=(const TOpenFile&) = delete;
    const int fd;
};

// The EInOutError code `read` raised, or 0.
template <class Read>
int errorOf(Read read) {
    // Any exception other than EInOutError passes through; a call that returns normally yields 0,
    // so a case expecting a code fails when the call succeeds.
    try {
        read();
    } catch (const EInOutError& e) {
        return e.code();
    }
    return 0;
}

const std::string kSixteen = "0123456789ABCDEF";

TEST_F(FileReadTest, LoadFileToStringReplacesDataWithTheWholeFile) {
    // The length is given explicitly so the embedded NUL, the CR LF pair and the 0xff byte all
    // stay in the expected content.
    const std::string bytes("a\0b\r\n\xff", 6);
    std::string data = "previous contents, longer than the file";
    LoadFileToString(write("whole.bin", bytes), data);
    EXPECT_EQ(data, bytes);

    // An existing empty file does empty the string, unlike the cases below where there is no
    // regular file.
    LoadFileToString(write("empty.bin", ""), data);
    EXPECT_EQ(data, "");
}

TEST_F(FileReadTest, LoadFileToStringLeavesDataAloneWhenThereIsNoFileToRead) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    fs::create_directory(path("subdir"));
    // The empty name, a missing path, a directory and a FIFO each leave the string exactly as it
    // was.
    for (const std::string& name : {std::string(), path("missing"), path("subdir"), path("fifo")}) {
        std::string data = "untouched";
        LoadFileToString(name, data);
        EXPECT_EQ(data, "untouched") << "name: " << name;
    }
}

TEST_F(FileReadTest, SliceOffsetsAboveTwoLoseTwoAndSlicesStopAtEndOfFile) {
    const std::string name = write("sixteen.bin", kSixteen);
    const TOpenFile file(name);
    struct Case {
        std::int32_t offset, count;
        const char* expected;
    };
    // Offsets 0 to 2 read as given, and larger offsets lose 2: offset 3 starts at byte 1 ("123"),
    // and offset 17 starts at byte 15 ("F"). Offset 18 maps to 16, the end of the file, so the
    // result is empty. Counts past the end stop at end of file, so {14,10} gives the 4 bytes from
    // 12. A zero or negative count, or offset INT32_MAX, gives an empty string. The "junk" is
    // replaced each time.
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
        ReadFileSliceAt(file.fd, name, c.offset, c.count, data);
        EXPECT_EQ(data, c.expected) << "offset " << c.offset << " count " << c.count;
    }
}

TEST_F(FileReadTest, SlicesReadByPositionAndLeaveTheDescriptorOffsetAlone) {
    const std::string name = write("sixteen.bin", kSixteen);
    const TOpenFile file(name);
    // Moving the descriptor to 9 first shows that slices read by position: the slice at 12 reads
    // from 10 ("ABCD"), and the offset is still 9 afterwards.
    ASSERT_EQ(::lseek(file.fd, 9, SEEK_SET), 9);
    std::string data;
    ReadFileSliceAt(file.fd, name, 0, 3, data);
    EXPECT_EQ(data, "012");
    ReadFileSliceAt(file.fd, name, 12, 4, data);
    EXPECT_EQ(data, "ABCD");
    EXPECT_EQ(::lseek(file.fd, 0, SEEK_CUR), 9);
}

TEST_F(FileReadTest, OpenErrorsCarryErrnoAndTheFileNameWithoutBlocking) {
    const std::string missing = path("missing.idx");
    // The message is strerror of the code, then ": ", then the file name.
    try {
        ::close(OpenRegularFile(missing));
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.code(), ENOENT);
        EXPECT_EQ(std::string(e.what()), std::string(std::strerror(ENOENT)) + ": " + missing);
    }

    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    fs::create_directory(path("subdir"));
    // A directory fails with EISDIR and a FIFO with EINVAL; the test returning at all shows that
    // opening the FIFO does not wait for a writer.
    const std::pair<std::string, int> cases[] = {
        {path("subdir"), EISDIR},
        {path("fifo"), EINVAL},
    };
    for (const auto& [name, error] : cases)
        EXPECT_EQ(errorOf([&] { ::close(OpenRegularFile(name)); }), error) << name;

    // The optional second argument receives the file's size in bytes.
    std::int64_t size = -1;
    ::close(OpenRegularFile(write("sixteen.bin", kSixteen), &size));
    EXPECT_EQ(size, 16);
}

TEST_F(FileReadTest, SliceRejectsNegativeOffsetsNamingTheFileAndLeavingDataAlone) {
    const std::string name = write("sixteen.bin", kSixteen);
    const TOpenFile file(name);
    // Every negative offset raises EINVAL, even with count 0, and the string is not touched.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{-1, 4}, {INT32_MIN, 4}, {-7, 0}};
    for (const auto& [offset, count] : cases) {
        std::string data = "untouched";
        EXPECT_EQ(errorOf([&] { ReadFileSliceAt(file.fd, name, offset, count, data); }), EINVAL)
            << "offset " << offset;
        EXPECT_EQ(data, "untouched");
    }
    try {
        std::string data;
        ReadFileSliceAt(file.fd, name, -1, 4, data);
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_EQ(std::string(e.what()), std::string(std::strerror(EINVAL)) + ": " + name);
    }
    std::string data;
    // The descriptor still works after the failures: offset 5 maps to byte 3, giving "34".
    ReadFileSliceAt(file.fd, name, 5, 2, data);
    EXPECT_EQ(data, "34");
}

}  // namespace
