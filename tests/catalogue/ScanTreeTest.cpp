// The tree walk: order, symbolic links, special files, depth, errors, exclusions.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "catalogue/ScanTree.h"

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

// Records what the walk reports, paths relative to the root, as "D path",
// "F path", "S path" (special), "U path" (unreadable), "X path" (excluded).
class TRecorder : public TTreeVisitor {
  public:
    // root is the prefix stripped from every reported path.
    explicit TRecorder(std::string root) : root_(std::move(root)) {}

    // The reported path must end with the entry name.
    void Directory(const TTreeEntry& e) override {
        record('D', e.path);
        EXPECT_TRUE(S_ISDIR(e.status.st_mode));
        EXPECT_TRUE(e.path.ends_with(e.name));
    }
    // Files come with the descriptor of their parent directory. throwAt makes the visitor throw at
    // one file name to test the walk's cleanup.
    void File(const TTreeEntry& e) override {
        record('F', e.path);
        EXPECT_TRUE(S_ISREG(e.status.st_mode));
        EXPECT_GE(e.parentFd, 0);
        if (throwAt && e.name == throwAt) throw std::runtime_error("stop");
    }
    // The letter is chosen by the numeric value of ETreeSkip, so this array must follow the enum's
    // order.
    void Skipped(std::string_view path, ETreeSkip why, int) override {
        const char kinds[] = {'U', 'S', 'O', 'L', 'X'};
        record(kinds[static_cast<int>(why)], path);
    }

    Strings seen;
    const char* throwAt = nullptr;

  private:
    // Strips the root prefix; the root itself is recorded as ".".
    void record(char kind, std::string_view path) {
        std::string relative(path.substr(std::min(path.size(), root_.size())));
        seen.push_back(std::string(1, kind) + " " + (relative.empty() ? "." : relative));
    }
    std::string root_;
};

// Counts this process's open descriptors through /proc/self/fd. The iterator's own descriptor is
// counted in every call alike, so two counts can be compared.
int OpenDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

}  // namespace

// Entries come in byte order, so "A" precedes "a.txt", and a directory's contents follow it
// directly. Symlinks, to a directory or to a file, are reported as special and not followed, as is
// the fifo.
TEST(ScanTree, OrderLinksAndSpecialFiles) {
    TTempDir tmp("scan-tree");
    const fs::path root = tmp.Path() / "root";
    fs::create_directories(root / "b dir" / "inner");
    fs::create_directories(root / "A");
    WriteFile(root / "b dir" / "inner" / "deep.txt", "x");
    WriteFile(root / "b dir" / "z.txt", "x");
    WriteFile(root / "a.txt", "x");
    WriteFile(root / "c.txt", "x");
    fs::create_symlink("..", root / "b dir" / "loop");
    fs::create_symlink("a.txt", root / "link.txt");
    ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);

    TRecorder recorder(root.string());
    WalkTree(root.string(), recorder);
    EXPECT_EQ(recorder.seen, (Strings{"D .", "D /A", "F /a.txt", "D /b dir", "D /b dir/inner",
                                      "F /b dir/inner/deep.txt", "S /b dir/loop", "F /b dir/z.txt",
                                      "F /c.txt", "S /fifo", "S /link.txt"}));
}

// Thirty levels of 200-byte names give a path of over 6000 bytes. The walk must still reach the
// file at the bottom, which expects it to work relative to open directories rather than through
// full paths.
TEST(ScanTree, PathsLongerThanTheSystemLimit) {
    TTempDir tmp("scan-tree");
    const std::string name(200, 'd');
    std::string expected;
    // Built one level at a time relative to the last, as no single path may be this long.
    const fs::path cwd = fs::current_path();
    // The levels are created with chdir and relative mkdir, as no single call could take the whole
    // path.
    ASSERT_EQ(::chdir(tmp.Path().c_str()), 0);
    for (int level = 0; level < 30; ++level) {
        ASSERT_EQ(::mkdir(name.c_str(), 0755), 0);
        ASSERT_EQ(::chdir(name.c_str()), 0);
        expected += "/" + name;
    }
    WriteFile("leaf.txt", "x");
    fs::current_path(cwd);

    TRecorder recorder(tmp.Path().string());
    WalkTree(tmp.Path().string(), recorder);
    // 32 entries: the root, 30 directories and the leaf.
    ASSERT_EQ(recorder.seen.size(), 32u);
    EXPECT_EQ(recorder.seen.back(), "F " + expected + "/leaf.txt");
    EXPECT_GT(recorder.seen.back().size(), 6000u);
}

TEST(ScanTree, ExclusionsUnreadableDirectoriesAndVisitorErrors) {
    TTempDir tmp("scan-tree");
    const fs::path root = tmp.Path();
    fs::create_directories(root / "keep");
    fs::create_directories(root / "out" / "sub");
    fs::create_directories(root / "shut");
    WriteFile(root / "keep" / "k.txt", "x");
    WriteFile(root / "shut" / "s.txt", "x");

    // An exclusion is a device and inode pair, so the directory is stat-ed first.
    struct stat out {};
    ASSERT_EQ(::stat((root / "out").c_str(), &out), 0);
    TWalkOptions options;
    options.excluded.emplace_back(out.st_dev, out.st_ino);
    const bool root_user = ::geteuid() == 0;
    // A root user can still read "shut", so the expected records differ below.
    fs::permissions(root / "shut", fs::perms::none);

    TRecorder recorder(root.string());
    WalkTree(root.string(), recorder, options);
    // Permissions are restored right after the walk, so that the directory can be listed again.
    fs::permissions(root / "shut", fs::perms::owner_all);
    if (root_user) {
        EXPECT_EQ(recorder.seen, (Strings{"D .", "D /keep", "F /keep/k.txt", "X /out", "D /shut",
                                          "F /shut/s.txt"}));
    } else {
        EXPECT_EQ(recorder.seen,
                  (Strings{"D .", "D /keep", "F /keep/k.txt", "X /out", "D /shut", "U /shut"}));
    }

    // A visitor that throws must not leave any directory descriptor open.
    const int before = OpenDescriptors();
    TRecorder thrower(root.string());
    thrower.throwAt = "k.txt";
    EXPECT_THROW(WalkTree(root.string(), thrower), std::runtime_error);
    EXPECT_EQ(OpenDescriptors(), before);

    // A missing root and a root that is a regular file both throw system_error.
    EXPECT_THROW(WalkTree((root / "missing").string(), thrower), std::system_error);
    EXPECT_THROW(WalkTree((root / "keep" / "k.txt").string(), thrower), std::system_error);
}
