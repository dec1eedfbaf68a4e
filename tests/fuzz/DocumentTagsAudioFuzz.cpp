// Arbitrary bytes as a music file through the tag reader, under each container
// the first bytes may name: tag lines or a refusal, never a crash.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

#include "TagLinesCheck.h"
#include "catalogue/DocumentTags.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = ::memfd_create("audio", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return 0;
    }
    try {
        CheckTagLines(AudioTagText(fd));
    } catch (const std::runtime_error&) {
    }
    ::close(fd);
    return 0;
}
