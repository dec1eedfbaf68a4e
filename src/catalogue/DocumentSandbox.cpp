#include "catalogue/DocumentSandbox.h"

#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Refused whatever their arguments. Names the running kernel's table lacks are
// passed over.
constexpr const char* kRefused[] = {
    // programs, processes, other processes' memory
    "execve", "execveat", "fork", "vfork", "ptrace", "process_vm_readv", "process_vm_writev",
    "pidfd_getfd", "tkill",
    // the network
    "socket", "socketpair", "connect", "bind", "listen", "accept", "accept4",
    // changes to files
    "creat", "truncate", "unlink", "unlinkat", "rename", "renameat", "renameat2", "mkdir",
    "mkdirat", "rmdir", "link", "linkat", "symlink", "symlinkat", "mknod", "mknodat", "chmod",
    "fchmod", "fchmodat", "chown", "fchown", "lchown", "fchownat", "utime", "utimes", "utimensat",
    "futimesat", "setxattr", "lsetxattr", "fsetxattr", "removexattr", "lremovexattr",
    "fremovexattr", "name_to_handle_at", "open_by_handle_at",
    // administration
    "mount", "umount2", "pivot_root", "chroot", "unshare", "setns", "move_mount", "open_tree",
    "fsopen", "fsmount", "fsconfig", "mount_setattr", "init_module", "finit_module",
    "delete_module", "kexec_load", "kexec_file_load", "reboot", "swapon", "swapoff", "acct",
    "quotactl", "bpf", "perf_event_open", "userfaultfd", "fanotify_init", "keyctl", "add_key",
    "request_key", "settimeofday", "clock_settime", "clock_adjtime", "adjtimex", "sethostname",
    "setdomainname", "iopl", "ioperm"};

// Open flags that write or create; any one of them refuses the open.
constexpr int kWritingOpenFlags[] = {O_WRONLY, O_RDWR, O_CREAT, O_TRUNC, O_APPEND};

struct TFilterFree {
    void operator()(void* filter) const { ::seccomp_release(filter); }
};

std::string failure(const char* step, int result) {
    return std::string(step) + ": " + std::strerror(-result);
}

}  // namespace

std::string ConfineDocumentWorker() {
    const std::unique_ptr<void, TFilterFree> filter(::seccomp_init(SCMP_ACT_ALLOW));
    if (!filter) return "seccomp_init failed";
    // The first failure to add a rule (a negative errno value) ends the adding.
    int result = 0;
    auto add = [&](std::uint32_t action, const char* name, unsigned count = 0,
                   const scmp_arg_cmp* conditions = nullptr) {
        const int number = ::seccomp_syscall_resolve_name(name);
        if (number == __NR_SCMP_ERROR || result != 0) return;
        result = ::seccomp_rule_add_array(filter.get(), action, number, count, conditions);
    };
    const std::uint32_t refuse = SCMP_ACT_ERRNO(EPERM);
    for (const char* name : kRefused) add(refuse, name);

    // Threads share the process (CLONE_THREAD); anything else is a new process.
    // clone3 and openat2 pass their flags in memory, out of the filter's sight:
    // "not there" makes the C library fall back to clone and openat.
    const scmp_arg_cmp newProcess[] = {SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0)};
    add(refuse, "clone", 1, newProcess);
    add(SCMP_ACT_ERRNO(ENOSYS), "clone3");
    add(SCMP_ACT_ERRNO(ENOSYS), "openat2");
    for (const int flag : kWritingOpenFlags) {
        const auto bit = static_cast<scmp_datum_t>(flag);
        const scmp_arg_cmp openFlags[] = {SCMP_A1(SCMP_CMP_MASKED_EQ, bit, bit)};
        add(refuse, "open", 1, openFlags);
        const scmp_arg_cmp openatFlags[] = {SCMP_A2(SCMP_CMP_MASKED_EQ, bit, bit)};
        add(refuse, "openat", 1, openatFlags);
    }
    // Signals only to itself (abort and raise name the process's own id).
    const auto self = static_cast<scmp_datum_t>(::getpid());
    const scmp_arg_cmp other[] = {SCMP_A0(SCMP_CMP_NE, self)};
    add(refuse, "kill", 1, other);
    add(refuse, "tgkill", 1, other);
    add(refuse, "rt_sigqueueinfo", 1, other);
    add(refuse, "rt_tgsigqueueinfo", 1, other);
    // Faked terminal input on an inherited terminal descriptor.
    for (const unsigned long request : {TIOCSTI, TIOCLINUX}) {
        const scmp_arg_cmp ioctlRequest[] = {
            SCMP_A1(SCMP_CMP_MASKED_EQ, 0xFFFFFFFFu, static_cast<scmp_datum_t>(request))};
        add(refuse, "ioctl", 1, ioctlRequest);
    }
    if (result != 0) return failure("seccomp_rule_add", result);
    // Loading also sets no_new_privs, so no program could gain rights anyway.
    if (const int loaded = ::seccomp_load(filter.get()); loaded != 0)
        return failure("seccomp_load", loaded);
    return {};
}
