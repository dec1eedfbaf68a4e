#include "http/RequestReader.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>

#include "http/RequestRoute.h"
#include "query/AsciiCase.h"

namespace {

constexpr std::string_view kHeaderEnd = "\r\n\r\n";
constexpr std::size_t kReceiveChunk = 16 * 1024;

bool equalsFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!AsciiEqualFold(a[i], b[i])) return false;
    }
    return true;
}

// The first Content-Length header of `header` (ending with its CR LF CR LF); a
// value too big for any request reads as SIZE_MAX. Nothing for a missing header
// or a value that is not a decimal number.
std::optional<std::size_t> contentLength(std::string_view header) {
    std::size_t lineStart = header.find("\r\n");
    while (lineStart != std::string_view::npos && lineStart + 2 < header.size()) {
        lineStart += 2;
        const std::size_t lineEnd = header.find("\r\n", lineStart);
        const std::string_view line = header.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos ||
            !equalsFolded(line.substr(0, colon), "content-length"))
            continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        if (value.empty()) return std::nullopt;
        std::size_t number = 0;
        for (const char c : value) {
            if (!AsciiIsDigit(c)) return std::nullopt;
            if (number > (SIZE_MAX - 9) / 10) return SIZE_MAX;
            number = number * 10 + static_cast<std::size_t>(c - '0');
        }
        return number;
    }
    return std::nullopt;
}

}  // namespace

TRequestExtent MeasureRequest(std::string_view received, std::size_t maxBytes) {
    const std::size_t end = received.find(kHeaderEnd);
    if (end == std::string_view::npos) {
        if (received.size() >= maxBytes) return {TRequestExtentState::TooLarge, 0};
        return {TRequestExtentState::NeedMore, 0};
    }
    const std::size_t headerLength = end + kHeaderEnd.size();
    if (headerLength > maxBytes) return {TRequestExtentState::TooLarge, 0};
    if (ClassifyMethod(received) != THttpMethod::Post) {
        return {TRequestExtentState::Complete, headerLength};
    }
    const std::optional<std::size_t> bodyLength = contentLength(received.substr(0, headerLength));
    if (!bodyLength) {
        if (received.size() > maxBytes) return {TRequestExtentState::TooLarge, 0};
        return {TRequestExtentState::Complete, received.size()};
    }
    if (*bodyLength > maxBytes - headerLength) return {TRequestExtentState::TooLarge, 0};
    if (received.size() - headerLength < *bodyLength) {
        return {TRequestExtentState::NeedMore, headerLength + *bodyLength};
    }
    return {TRequestExtentState::Complete, headerLength + *bodyLength};
}

TReadResult ReadRequest(int handle, const TRequestLimits& limits) {
    timeval timeout{};
    timeout.tv_sec = static_cast<time_t>(limits.receiveTimeout.count() / 1000);
    timeout.tv_usec = static_cast<suseconds_t>((limits.receiveTimeout.count() % 1000) * 1000);
    ::setsockopt(handle, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    TReadResult result;
    std::string& received = result.request;
    // Each byte is looked at a bounded number of times, however small the packets.
    std::size_t searchFrom = 0;
    std::size_t needed = 0;  // the whole request's length, once the header is in
    char chunk[kReceiveChunk];
    for (;;) {
        const ssize_t got = ::recv(handle, chunk, sizeof chunk, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            result.error = errno;
            result.status = (errno == EAGAIN || errno == EWOULDBLOCK) ? TReadStatus::TimedOut
                                                                      : TReadStatus::Failed;
            return result;
        }
        if (got == 0) return result;
        received.append(chunk, static_cast<std::size_t>(got));
        if (needed == 0) {
            if (received.find(kHeaderEnd, searchFrom) == std::string::npos) {
                if (received.size() >= limits.maxBytes) {
                    result.status = TReadStatus::TooLarge;
                    return result;
                }
                searchFrom = received.size() - std::min<std::size_t>(received.size(), 3);
                continue;
            }
            const TRequestExtent extent = MeasureRequest(received, limits.maxBytes);
            if (extent.state == TRequestExtentState::TooLarge) {
                result.status = TReadStatus::TooLarge;
                return result;
            }
            needed = extent.length;
        }
        if (received.size() >= needed) {
            received.resize(needed);
            return result;
        }
    }
}
