// Arbitrary bytes as an archive, listed three levels deep: a listing that parses
// with its text within bounds, or a refusal, never a crash.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "catalogue/ArchiveListing.h"
#include "catalogue/DocumentText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = ::memfd_create("archive", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return 0;
    }
    ::lseek(fd, 0, SEEK_SET);
    constexpr std::size_t kMaxText = 4096;
    std::string listing;
    try {
        listing = ArchiveListingOf(fd, kMaxText, 3);
    } catch (const std::runtime_error&) {
        ::close(fd);
        return 0;
    }
    // What the worker answers always parses.
    std::size_t text = 0;
    for (const TArchiveMember& m : ParseArchiveListing(listing)) text += m.text.size();
    if (text > kMaxText) std::abort();
    ::close(fd);
    return 0;
}
