// catalogue scan as a program: options, the index info, searches, errors,
// unreadable files, and a scan ended by a signal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../support/Subprocess.h"
#include "../support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Path of the catalogue executable, taken from the GATE_BINARY_DIR compile-time macro.
const std::string kTool = std::string(GATE_BINARY_DIR) + "/catalogue";

// Names are sorted because directory_iterator order is unspecified. Hidden names are included, so
// leftover temporary directories are seen.
std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(CatalogueScan, ScansThenInfoAndSearchSeeTheIndex) {
    TTempDir tmp("gate-catalogue-scan");
    const fs::path src = tmp.Path() / "Holiday 2019";
    fs::create_directories(src / "Beach");
    WriteFile(src / "Beach" / "diary.txt", "Sunny morning at the lagoon.\n");
    const fs::path root = tmp.Path() / "indexes";
    fs::create_directories(root);

    const ProcessResult r =
        RunProcess({kTool, "scan", "--name", "Summer disk", "--label", "HD-7", "--type=DVD",
                    "--description", "Photos and notes", src.string(), (root / "disk").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The summary uses the source path as given. It counts 2 directories (the source and Beach),
    // and 29 B is the length of the diary line including its newline.
    EXPECT_TRUE(r.out.starts_with("Scanned " + src.string() + " into " + (root / "disk").string() +
                                  ": 2 directories, 1 file (1 read for content, 29 B), "))
        << r.out;
    // Only the index directory remains in the root, with no temporary directory left beside it.
    EXPECT_EQ(Entries(root), std::vector<std::string>{"disk"});

    const ProcessResult info = RunProcess({kTool, "info", (root / "disk").string()});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    // FilesCount=3 counts both directories and the one file. The word-length and word-count lines
    // are values the command line did not set.
    for (const std::string line :
         {"IndexName=Summer disk\n", "MediumLabel=HD-7\n", "MediumType=DVD\n",
          "Description=Photos and notes\n", "FilesCount=3\n", "MinWordLen=3\n", "MaxWordLen=24\n",
          "MaxWordsCount=2000\n"})
        EXPECT_NE(info.out.find(line), std::string::npos) << line << info.out;
    // RootDir is stored as the canonical path of the source, not the path as given.
    EXPECT_NE(info.out.find("RootDir=" + fs::canonical(src).string() + "\n"), std::string::npos);

    const ProcessResult found = RunProcess({kTool, "search", root.string(), "lagoon"});
    ASSERT_EQ(found.exitCode, 0) << found.err;
    // Each hit line starts with the canonical file path followed by '|'.
    EXPECT_NE(found.out.find(fs::canonical(src).string() + "/Beach/diary.txt|"), std::string::npos)
        << found.out;

    // Scanning again replaces the index; --quiet prints nothing.
    WriteFile(src / "Beach" / "later.txt", "Evening at the lagoon.\n");
    // With --no-content, file contents are not read, so "lagoon" must vanish. That shows the old
    // index was replaced rather than merged. "later" is still found through the file name
    // later.txt.
    const ProcessResult again = RunProcess(
        {kTool, "scan", "--quiet", "--no-content", src.string(), (root / "disk").string()});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(Entries(root), std::vector<std::string>{"disk"});
    EXPECT_EQ(RunProcess({kTool, "search", root.string(), "lagoon"}).out.find("diary"),
              std::string::npos);
    EXPECT_NE(RunProcess({kTool, "search", root.string(), "later"}).out.find("later.txt"),
              std::string::npos);
}

TEST(CatalogueScan, RejectsBadArgumentsAndRefusesToReplaceOtherData) {
    TTempDir tmp("gate-catalogue-scan");
    const std::string src = tmp.Path().string();
    const std::string index = tmp.File("indexes/disk");
    // Each of these must fail as a usage error before anything is written; the check after the
    // loop confirms that no indexes directory appeared.
    const std::vector<std::vector<std::string>> usage = {
        {kTool, "scan"},
        {kTool, "scan", src},
        {kTool, "scan", src, index, index},
        {kTool, "scan", "--min-word", "0", src, index},
        {kTool, "scan", "--min-word", "5", "--max-word", "4", src, index},
        {kTool, "scan", "--max-word", "254", src, index},
        {kTool, "scan", "--extract-size", "2M", src, index},
        {kTool, "scan", "--max-file-size", "lots", src, index},
        {kTool, "scan", "--max-words", "0", src, index},
        {kTool, "scan", "--bogus", "1", src, index},
        {kTool, "scan", src, index, "--label"},
    };
    for (const auto& args : usage) {
        const ProcessResult r = RunProcess(args);
        EXPECT_EQ(r.exitCode, 2) << args[2];
        EXPECT_TRUE(r.err.starts_with("catalogue scan: ")) << r.err;
        EXPECT_TRUE(r.err.ends_with("\nTry 'catalogue scan --help'.\n")) << r.err;
    }
    EXPECT_FALSE(fs::exists(tmp.Path() / "indexes"));

    fs::create_directories(tmp.Path() / "photos");
    WriteFile(tmp.Path() / "photos" / "cat.jpg", "x");
    // A target holding other files and no index is refused with exit 1, and its contents stay
    // untouched.
    const ProcessResult refused = RunProcess({kTool, "scan", src, tmp.File("photos")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("is not an index directory"), std::string::npos) << refused.err;
    EXPECT_EQ(Entries(tmp.Path() / "photos"), std::vector<std::string>{"cat.jpg"});

    const ProcessResult missing = RunProcess({kTool, "scan", tmp.File("missing"), index});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.starts_with("catalogue scan: ")) << missing.err;

    // A hidden index is written, with a warning that the gateway will not see it.
    const ProcessResult hidden = RunProcess(
        {kTool, "scan", "--quiet", "--parents", tmp.File("photos"), tmp.File("indexes/.hidden/")});
    EXPECT_EQ(hidden.exitCode, 0);
    EXPECT_EQ(hidden.err,
              "catalogue scan: the gateway skips index directories whose names begin with '.'\n");
    EXPECT_TRUE(fs::exists(tmp.Path() / "indexes" / ".hidden" / "INDEX.IDX"));
}

TEST(CatalogueScan, WarnsAboutUnreadableFilesAndGoesOn) {
    TTempDir tmp("gate-catalogue-scan");
    const fs::path src = tmp.Path() / "src";
    fs::create_directories(src / "shut");
    WriteFile(src / "open.txt", "readable words");
    WriteFile(src / "locked.txt", "secret words");
    // Removing every permission makes the file unreadable and the directory unlistable for any
    // user other than root.
    fs::permissions(src / "locked.txt", fs::perms::none);
    fs::permissions(src / "shut", fs::perms::none);
    std::vector<std::string> command = {kTool,       "scan",       "--quiet",
                                        "--parents", src.string(), tmp.File("indexes/disk")};
    // Root bypasses permission checks. The scan is then run through setpriv as uid and gid 65534
    // with no extra groups, after opening tmp and src so that user can reach them. Without setpriv
    // the test is skipped.
    if (::geteuid() == 0) {
        // Root reads everything: scan as an ordinary user instead, when possible.
        if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "running as root";
        fs::permissions(tmp.Path(), fs::perms::all);
        fs::permissions(src, fs::perms::all);
        command.insert(command.begin(),
                       {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    const ProcessResult r = RunProcess(command);
    // Restored before the ASSERT below, which may return early, so the directory can be listed and
    // removed again.
    fs::permissions(src / "shut", fs::perms::owner_all);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string root = fs::canonical(src).string();
    // The exact string fixes the order of the warnings, file before directory, and the final count
    // line of 2.
    EXPECT_EQ(r.err, "catalogue scan: cannot read " + root + "/locked.txt: Permission denied\n" +
                         "catalogue scan: cannot read " + root + "/shut: Permission denied\n" +
                         "catalogue scan: 2 entries could not be read\n");
    // Both are still catalogued by name.
    for (const char* word : {"locked", "shut", "readable"}) {
        const ProcessResult found = RunProcess({kTool, "search", tmp.File("indexes"), word});
        EXPECT_NE(found.out.find("1 hits"), std::string::npos) << word << found.out;
    }
}

namespace {

// A tree that takes the scan a moment, and an index directory "disk" holding a
// previous index.
void MakeSlowTreeAndIndex(const fs::path& src, const fs::path& index) {
    // 40 directories of 100 files, 4000 files in all, so the scan is still running when the signal
    // arrives.
    for (int d = 0; d < 40; ++d) {
        const fs::path dir = src / ("dir" + std::to_string(d));
        fs::create_directories(dir);
        for (int f = 0; f < 100; ++f)
            WriteFile(dir / ("file" + std::to_string(f) + ".txt"),
                      "words in file " + std::to_string(f) + " of directory " + std::to_string(d));
    }
    fs::create_directories(index);
    // A one-line INDEX.IDX that later checks compare byte for byte to see whether the previous
    // index survived.
    WriteFile(index / "INDEX.IDX", "IndexName=previous\r\n");
}

// Starts a scan of `src` into `index` and sends it `signal` once its temporary
// directory is there. The wait status, or -1 when the scan never started.
int SignalScan(const fs::path& src, const fs::path& index, int signal) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // The child's standard output and error go to /dev/null, so its output cannot mix with the
        // test's.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(kTool.c_str(), kTool.c_str(), "scan", src.c_str(), index.c_str(),
              static_cast<char*>(nullptr));
        // _exit ends the child after a failed exec without running the parent's exit handlers in
        // the forked copy.
        _exit(127);
    }
    // Once the temporary directory is there, the scan is under way.
    bool started = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls the index's parent every millisecond for up to 60 seconds. The prefix ".disk.scan-"
    // depends on the index being named disk.
    while (!started && std::chrono::steady_clock::now() < deadline) {
        for (const auto& e : fs::directory_iterator(index.parent_path()))
            started = started || e.path().filename().string().starts_with(".disk.scan-");
        if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The signal is sent even when the scan was not seen starting, so the child never outlives the
    // test; waitpid then reaps it.
    kill(pid, signal);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !started) return -1;
    return status;
}

}  // namespace

TEST(CatalogueScan, ASignalLeavesThePreviousIndex) {
    TTempDir tmp("gate-catalogue-scan");
    const fs::path src = tmp.Path() / "src";
    const fs::path root = tmp.Path() / "indexes";
    const fs::path index = root / "disk";
    MakeSlowTreeAndIndex(src, index);
    const int status = SignalScan(src, index, SIGTERM);
    ASSERT_NE(status, -1);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        GTEST_SKIP() << "the scan finished before the signal came";
    // SIGTERM must end the process by that signal rather than by a normal exit.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    // After SIGTERM, no temporary directory is left and the previous index is unchanged.
    EXPECT_EQ(Entries(root), std::vector<std::string>{"disk"});
    EXPECT_EQ(Entries(index), std::vector<std::string>{"INDEX.IDX"});
    EXPECT_EQ(ReadFile(index / "INDEX.IDX"), "IndexName=previous\r\n");
}

TEST(CatalogueScan, TheNextScanRemovesWhatAKilledOneLeft) {
    TTempDir tmp("gate-catalogue-scan");
    const fs::path src = tmp.Path() / "src";
    const fs::path root = tmp.Path() / "indexes";
    const fs::path index = root / "disk";
    MakeSlowTreeAndIndex(src, index);
    const int status = SignalScan(src, index, SIGKILL);
    ASSERT_NE(status, -1);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        GTEST_SKIP() << "the scan finished before the signal came";
    // SIGKILL cannot be caught, so the killed scan's temporary directory stays beside the index,
    // while the index itself is still the old one.
    ASSERT_EQ(Entries(root).size(), 2u);  // disk and the killed scan's directory
    EXPECT_EQ(ReadFile(index / "INDEX.IDX"), "IndexName=previous\r\n");

    const ProcessResult next = RunProcess({kTool, "scan", "--quiet", src.string(), index.string()});
    ASSERT_EQ(next.exitCode, 0) << next.err;
    // The next scan removes the leftover directory before writing and reports one removed
    // directory.
    EXPECT_NE(next.err.find("catalogue scan: removed 1 temporary directory left by earlier scans "
                            "of this index that did not finish\n"),
              std::string::npos)
        << next.err;
    EXPECT_EQ(Entries(root), std::vector<std::string>{"disk"});
}

TEST(CatalogueScan, ARescanThatCouldNotRemoveTheOldIndexFailsBeforeWriting) {
    TTempDir tmp("gate-catalogue-scan");
    const fs::path src = tmp.Path() / "src";
    const fs::path root = tmp.Path() / "indexes";
    const fs::path index = root / "disk";
    fs::create_directories(src);
    WriteFile(src / "a.txt", "words");
    fs::create_directories(index);
    WriteFile(index / "INDEX.IDX", "IndexName=previous\r\n");
    std::vector<std::string> command = {kTool, "scan", "--quiet", src.string(), index.string()};
    // As root, the scan runs as uid and gid 65534 through setpriv, with the root opened to all.
    // Otherwise the index directory keeps only owner read and execute, so its files cannot be
    // removed.
    if (::geteuid() == 0) {
        // Root may empty any directory: rescan as an ordinary user, who may write
        // into the index root but not into the index root's old index.
        if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "running as root";
        fs::permissions(tmp.Path(), fs::perms::all);
        fs::permissions(src, fs::perms::all);
        fs::permissions(root, fs::perms::all);
        command.insert(command.begin(),
                       {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    } else {
        fs::permissions(index, fs::perms::owner_read | fs::perms::owner_exec);
    }
    const ProcessResult r = RunProcess(command);
    // Restored before the checks below so the directory can be cleaned up even when a check fails.
    fs::permissions(index, fs::perms::owner_all);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "catalogue scan: cannot replace " + index.string() + ": " + index.string() +
                         " cannot be emptied (Permission denied), so the old index could not be "
                         "removed; not replaced\n");
    // The failure happens before the new index is written, so no hidden temporary directory
    // remains and the old INDEX.IDX is unchanged.
    EXPECT_EQ(Entries(root), std::vector<std::string>{"disk"});  // no hidden directory
    EXPECT_EQ(ReadFile(index / "INDEX.IDX"), "IndexName=previous\r\n");
}
