#include "indexfiles/DocumentListWalk.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "indexfiles/DocumentListFile.h"
#include "indexfiles/FileRead.h"

namespace {

constexpr std::size_t kChunkBytes = 256 * 1024;
constexpr std::size_t kLongestRecord = 1024 * 1024;

std::size_t findControlByte(std::string_view bytes, std::size_t from) {
    for (std::size_t i = from; i < bytes.size(); ++i) {
        if (IsRecordControlByte(bytes[i])) return i;
    }
    return std::string_view::npos;
}

// The first byte 01..04 at or after `from`. A text holds none, so the 03 that
// ends it is found with memchr and the text checked in one pass without early
// exit (which the compiler vectorizes); only a damaged text is walked byte by byte.
std::size_t findTextEnd(std::string_view bytes, std::size_t from) {
    const std::size_t mark = bytes.find(kDocumentNumberMark, from);
    const std::size_t end = mark == std::string_view::npos ? bytes.size() : mark;
    unsigned char control = 0;
    for (std::size_t i = from; i < end; ++i) {
        control |= static_cast<unsigned char>(IsRecordControlByte(bytes[i]));
    }
    return control == 0 ? mark : findControlByte(bytes, from);
}
}  // namespace

std::size_t WalkDocumentRecords(std::string_view bytes, int numberWidth, bool atEnd,
                                const TDocumentRecordVisit& visit) {
    const auto width = static_cast<std::size_t>(
        std::clamp(numberWidth, kMinDocumentNumberWidth, kMaxDocumentNumberWidth));
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t start = bytes.find(kDocumentRecordStart, at);
        if (start == std::string_view::npos) return bytes.size();
        const std::size_t mark = findTextEnd(bytes, start + 1);
        if (mark == std::string_view::npos) return atEnd ? bytes.size() : start;
        if (bytes[mark] != kDocumentNumberMark) {
            at = mark;  // a 04 starts the next record; 01 or 02 is skipped
            continue;
        }
        const std::size_t end = mark + 1 + width;
        if (end >= bytes.size()) return atEnd ? bytes.size() : start;
        if (bytes[end] != kDocumentRecordEnd) {
            at = mark + 1;
            continue;
        }
        std::uint32_t number = 0;
        for (std::size_t i = width; i-- > 0;) {
            number = (number << 8) | static_cast<unsigned char>(bytes[mark + 1 + i]);
        }
        if (!visit(static_cast<std::int32_t>(number), bytes.substr(start + 1, mark - start - 1)))
            return bytes.size();
        at = end + 1;
    }
    return bytes.size();
}

void WalkDocumentList(int fd, const std::string& shownName, int numberWidth,
                      const TDocumentRecordVisit& visit) {
    bool stopped = false;
    const TDocumentRecordVisit visitUntilStopped = [&](std::int32_t number, std::string_view text) {
        stopped = !visit(number, text);
        return !stopped;
    };
    std::string buffer;
    off_t offset = 0;
    for (;;) {
        const std::size_t kept = buffer.size();
        buffer.resize(kept + kChunkBytes);
        ssize_t got;
        do {
            got = ::pread(fd, buffer.data() + kept, kChunkBytes, offset);
        } while (got < 0 && errno == EINTR);
        if (got < 0) throw EInOutError(errno, shownName);
        buffer.resize(kept + static_cast<std::size_t>(got));
        offset += got;
        const bool atEnd = got == 0;
        std::size_t taken = WalkDocumentRecords(buffer, numberWidth, atEnd, visitUntilStopped);
        if (stopped || atEnd) return;
        // A record longer than any real one: its start is dropped, the walk goes on
        // with the bytes after it.
        if (buffer.size() - taken > kLongestRecord) taken = buffer.size();
        buffer.erase(0, taken);
    }
}
