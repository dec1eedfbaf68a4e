// catalogue-extract: the document worker of catalogue scan, started by it with
// the conversation's socket as standard input (ExtractorProtocol.h). It runs
// apart so that a document that crashes a reader, or one that exhausts the
// memory allowed here, costs that document only.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "catalogue/DocumentSandbox.h"
#include "catalogue/DocumentWorker.h"

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer checks at exit from a helper process that traces this one, which
// the confinement refuses. The readers' leaks are checked where the tests run
// them in their own process.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}
#endif

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimitAddressSpace = false;  // the sanitizer reserves terabytes of it
#else
constexpr bool kLimitAddressSpace = true;
#endif

// Address space of the worker; a document needing more fails with bad_alloc.
constexpr rlim_t kMemoryLimit = rlim_t{2} << 30;

}  // namespace

int main(int argc, char**) {
    if (argc != 1 || ::isatty(STDIN_FILENO)) {
        std::fputs("catalogue-extract is started by catalogue scan, not by hand\n", stderr);
        return 2;
    }
    if (kLimitAddressSpace) {
        rlimit limit{kMemoryLimit, kMemoryLimit};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    if (const std::string why = ConfineDocumentWorker(); !why.empty()) {
        std::fprintf(stderr, "catalogue-extract: runs unconfined (%s)\n", why.c_str());
    }
    return RunDocumentWorker(STDIN_FILENO);
}
