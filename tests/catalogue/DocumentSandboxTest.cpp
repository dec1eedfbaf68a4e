// The document worker's confinement, applied in a child process that then tries
// each kind of call: what it may do still works, the rest fails with EPERM.
#include "catalogue/DocumentSandbox.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>

#include "../support/TempDir.h"

namespace {

// True when `call` returned -1 with EPERM.
bool refused(long result) {
    return result == -1 && errno == EPERM;
}

// Runs in the confined child; returns the number of the first check that failed
// (0: all held).
int checksInConfinedChild(const std::string& dir) {
    const std::string existing = dir + "/existing";
    if (!ConfineDocumentWorker().empty()) return 1;

    // What a reader does: read files, start threads, signal itself.
    const int fd = ::open(existing.c_str(), O_RDONLY | O_CLOEXEC);
    char byte = 0;
    if (fd < 0 || ::read(fd, &byte, 1) != 1 || byte != 'x') return 2;
    ::close(fd);
    bool threadRan = false;
    std::thread([&] { threadRan = true; }).join();
    if (!threadRan) return 3;
    if (::kill(::getpid(), 0) != 0) return 4;

    // Programs and processes.
    // Were it run, the program's status would be the child's: false fails the test.
    char* const argv[] = {const_cast<char*>("/bin/false"), nullptr};
    if (!refused(::execv("/bin/false", argv))) return 10;
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    if (!refused(child)) return 11;
    if (!refused(::kill(::getppid(), 0))) return 12;
    if (!refused(::kill(0, 0))) return 13;

    // The network.
    if (!refused(::socket(AF_INET, SOCK_STREAM, 0))) return 20;
    if (!refused(::socket(AF_UNIX, SOCK_STREAM, 0))) return 21;

    // Files: no writing, creating or changing.
    const std::string made = dir + "/made";
    if (!refused(::open(made.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644))) return 30;
    if (!refused(::open(existing.c_str(), O_RDWR | O_CLOEXEC))) return 31;
    if (!refused(::open(existing.c_str(), O_RDONLY | O_TRUNC | O_CLOEXEC))) return 32;
    if (!refused(::openat(AT_FDCWD, existing.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC))) return 33;
    if (!refused(::unlink(existing.c_str()))) return 34;
    if (!refused(::rename(existing.c_str(), made.c_str()))) return 35;
    if (!refused(::mkdir(made.c_str(), 0755))) return 36;
    if (!refused(::chmod(existing.c_str(), 0777))) return 37;
    if (!refused(::truncate(existing.c_str(), 0))) return 38;
    if (!refused(::symlink(existing.c_str(), made.c_str()))) return 39;

    // Faked terminal input.
    char key = 'x';
    if (!refused(::ioctl(STDIN_FILENO, TIOCSTI, &key))) return 40;
    return 0;
}

}  // namespace

TEST(DocumentSandbox, TheWorkerReadsAndRunsThreadsButChangesNothingOutside) {
    TTempDir dir("gate-sandbox");
    WriteFile(dir.Path() / "existing", "x");
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(checksInConfinedChild(dir.Path().string()));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the first check that failed";

    // Nothing changed.
    EXPECT_EQ(ReadFile(dir.Path() / "existing"), "x");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "made"));
}
