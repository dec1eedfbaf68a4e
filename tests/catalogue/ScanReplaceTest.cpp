// Atomic replacement of an index directory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "catalogue/ScanReplace.h"

namespace fs = std::filesystem;

namespace {

// Collects the entry names directly inside dir and sorts them, so comparisons do not depend on the
// order in which directory_iterator yields entries.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Takes one target through a first commit, a replacing commit, an update left uncommitted and a
// target given with a trailing slash. After each step the root must list only the target, so
// neither the temporary directory nor the previous copy may be left beside it.
TEST(ScanReplace, NewAndReplacedIndexes) {
    TTempDir tmp("scan-replace");
    const fs::path root = tmp.Path() / "indexes";
    const fs::path target = root / "disk";
    {
        TIndexDirectoryUpdate update(target);
        const fs::path temporary = update.TemporaryDirectory();
        // The temporary directory is created in the target's parent. Its name is a dot, then the
        // target name, then ".scan-".
        EXPECT_EQ(temporary.parent_path(), root);
        EXPECT_TRUE(temporary.filename().string().starts_with(".disk.scan-"));
        // The others-read bit of the temporary directory must match the parent's, so that a
        // committed index is as readable as its surroundings.
        EXPECT_EQ(fs::status(temporary).permissions() & fs::perms::others_read,
                  fs::status(root).permissions() & fs::perms::others_read);
        WriteFile(temporary / "INDEX.IDX", "IndexName=first\r\n");
        update.Commit();
    }
    // Only "disk" remains after the first commit, so the temporary directory itself became the
    // target rather than being copied into it.
    EXPECT_EQ(Names(root), std::vector<std::string>{"disk"});
    EXPECT_EQ(ReadFile(target / "INDEX.IDX"), "IndexName=first\r\n");

    {
        TIndexDirectoryUpdate update(target);
        WriteFile(update.TemporaryDirectory() / "INDEX.IDX", "IndexName=second\r\n");
        update.Commit();
    }
    EXPECT_EQ(Names(root), std::vector<std::string>{"disk"});
    // After the replacement the target holds nothing but the one file written into the new
    // temporary directory.
    EXPECT_EQ(Names(target), std::vector<std::string>{"INDEX.IDX"});
    EXPECT_EQ(ReadFile(target / "INDEX.IDX"), "IndexName=second\r\n");

    {
        // Not committed: the temporary directory goes, the index stays.
        TIndexDirectoryUpdate update(target);
        WriteFile(update.TemporaryDirectory() / "INDEX.IDX", "IndexName=third\r\n");
    }
    EXPECT_EQ(Names(root), std::vector<std::string>{"disk"});
    EXPECT_EQ(ReadFile(target / "INDEX.IDX"), "IndexName=second\r\n");

    // An empty directory may be replaced too, and a trailing slash is no trouble.
    fs::create_directories(root / "empty");
    {
        // With the trailing slash the last path component would be empty; the expected
        // ".empty.scan-" prefix shows that the name is still taken from "empty".
        TIndexDirectoryUpdate update((root / "empty/").string());
        EXPECT_TRUE(update.TemporaryDirectory().filename().string().starts_with(".empty.scan-"));
        WriteFile(update.TemporaryDirectory() / "INDEX.IDX", "");
        update.Commit();
    }
    EXPECT_EQ(Names(root / "empty"), std::vector<std::string>{"INDEX.IDX"});
}

// Each existing path that is not an index makes the constructor throw runtime_error: a directory
// with foreign content, a regular file, a directory symlink and "..". None of these paths may be
// changed on the way.
TEST(ScanReplace, NeverReplacesWhatIsNotAnIndex) {
    TTempDir tmp("scan-replace");
    const fs::path root = tmp.Path();
    fs::create_directories(root / "photos");
    WriteFile(root / "photos" / "cat.jpg", "x");
    WriteFile(root / "notes.txt", "x");
    fs::create_directory_symlink(root / "photos", root / "link");
    for (const char* name : {"photos", "notes.txt", "link"}) {
        // The braces build a temporary object, so each throw comes from the constructor alone.
        EXPECT_THROW(TIndexDirectoryUpdate{root / name}, std::runtime_error) << name;
    }
    EXPECT_THROW(TIndexDirectoryUpdate{root / ".."}, std::runtime_error);
    // The root listing and the content of photos are unchanged after all five rejected attempts.
    EXPECT_EQ(Names(root), (std::vector<std::string>{"link", "notes.txt", "photos"}));
    EXPECT_EQ(Names(root / "photos"), std::vector<std::string>{"cat.jpg"});

    // A non-index that appears while the scan runs is not replaced either.
    TIndexDirectoryUpdate update(root / "late");
    // "late" does not exist when the update is constructed, so the constructor accepts it. It only
    // gains a non-index file afterwards, so Commit must check the target again, throw, and leave
    // mine.txt in place.
    fs::create_directories(root / "late");
    WriteFile(root / "late" / "mine.txt", "x");
    EXPECT_THROW(update.Commit(), std::runtime_error);
    EXPECT_EQ(Names(root / "late"), std::vector<std::string>{"mine.txt"});
}

// Builds leftovers of killed scans and checks which ones a new update removes. It removes only
// those named ".disk.scan-" plus six letters or digits whose scan lock file is absent or not held.
TEST(ScanReplace, LeftoversOfKilledScansGoUnlessAScanHoldsThem) {
    TTempDir tmp("scan-replace");
    const fs::path root = tmp.Path();
    // Each leftover gets a subdirectory and a file, so removing it requires a recursive delete.
    const auto leftover = [&](const std::string& name) {
        fs::create_directories(root / name / "sub");
        WriteFile(root / name / "KW_FAN.IDX", "partial");
    };
    leftover(".disk.scan-Ab3dE9");  // no lock file at all
    leftover(".disk.scan-free00");  // a lock file nobody holds
    WriteFile(root / ".disk.scan-free00" / kScanLockFileName, "");
    leftover(".disk.scan-held00");  // held by a scan still running
    // The flock stays in force for as long as this descriptor is open; it is closed only after
    // both updates are destroyed.
    const int held = ::open((root / ".disk.scan-held00" / kScanLockFileName).c_str(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Other kinds and other targets.
    for (const char* name : {".disk.scan-toolong", ".disk.old-Ab3dE9", ".disks.scan-Ab3dE9",
                             "disk.scan-Ab3dE9", ".disk.scan-Ab.dE9"})
        leftover(name);

    {
        // Removed: ".disk.scan-Ab3dE9", which has no lock file, and ".disk.scan-free00", whose
        // lock is unheld. Kept: the held one, seven characters instead of six ("toolong"), a dot
        // among the six, a different infix (".old-"), a different target (".disks") and a missing
        // leading dot.
        TIndexDirectoryUpdate update(root / "disk");
        std::vector<std::string> removed;
        for (const fs::path& p : update.RemovedLeftovers()) removed.push_back(p.filename());
        std::sort(removed.begin(), removed.end());
        EXPECT_EQ(removed, (std::vector<std::string>{".disk.scan-Ab3dE9", ".disk.scan-free00"}));
        // A running scan's own directory is held against the next one.
        TIndexDirectoryUpdate next(root / "disk");
        EXPECT_TRUE(next.RemovedLeftovers().empty());
        EXPECT_TRUE(fs::exists(update.TemporaryDirectory()));
    }
    ::close(held);
    // Neither update committed, so both temporary directories are gone and no "disk" exists; only
    // the leftovers that did not match, or were held, remain.
    EXPECT_EQ(Names(root), (std::vector<std::string>{".disk.old-Ab3dE9", ".disk.scan-Ab.dE9",
                                                     ".disk.scan-held00", ".disk.scan-toolong",
                                                     ".disks.scan-Ab3dE9", "disk.scan-Ab3dE9"}));
}
