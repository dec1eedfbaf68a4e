/*
 * Decides from the received bytes alone when one request is whole. TRequestCollector appends each
 * chunk and keeps its state across calls. Add settles it by method, head end and request line in
 * that order, and measureHead then fixes length_ from the method and Content-Length. The head's
 * end is searched from searchFrom_, so each chunk is scanned only near where the last scan
 * stopped. MeasureRequest runs one collector over one buffer.
 */
#include "http/RequestReader.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "http/RequestRoute.h"
#include "text/AsciiCase.h"
#include "text/Trim.h"

namespace {

bool equalsFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!AsciiEqualFold(a[i], b[i])) return false;
    }
    return true;
}

// A header value without the blanks around it and the CR of a CR LF line end.
std::string_view trimBlanks(std::string_view value) {
    return TrimBack(TrimFront(value, IsSpaceOrTab),
                    [](char c) { return IsSpaceOrTab(c) || c == '\r'; });
}

// The first Content-Length header of `head` (lines ending with LF or CR LF); a
// value too big for any request reads as SIZE_MAX. Nothing for a missing header
// or a value that is not a decimal number.
std::optional<std::size_t> contentLength(std::string_view head) {
    // The request line is skipped. Each step moves lineStart to the next LF, and an LF with
    // nothing after it ends the search.
    std::size_t lineStart = head.find('\n');
    while (lineStart != std::string_view::npos && lineStart + 1 < head.size()) {
        ++lineStart;
        const std::size_t lineEnd = head.find('\n', lineStart);
        const std::string_view line = head.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos ||
            !equalsFolded(line.substr(0, colon), "content-length"))
            continue;
        const std::string_view value = trimBlanks(line.substr(colon + 1));
        if (value.empty()) return std::nullopt;
        std::size_t number = 0;
        for (const char c : value) {
            if (!AsciiIsDigit(c)) return std::nullopt;
            // Once number exceeds (SIZE_MAX-9)/10, one more digit could wrap, so the value is
            // capped at SIZE_MAX, which measureHead always finds too large.
            if (number > (SIZE_MAX - 9) / 10) return SIZE_MAX;
            number = number * 10 + static_cast<std::size_t>(c - '0');
        }
        return number;
    }
    return std::nullopt;
}

}  // namespace

std::size_t FindHeadEnd(std::string_view text, std::size_t from) {
    for (std::size_t at = text.find('\n', from); at != std::string_view::npos;
         at = text.find('\n', at + 1)) {
        // The result is the offset just past the empty line. For example, "GET / HTTP/1.0\r\n\r\n"
        // finds its LF at 15 and CR LF after it, giving 18.
        if (at + 1 < text.size() && text[at + 1] == '\n') return at + 2;
        if (at + 2 < text.size() && text[at + 1] == '\r' && text[at + 2] == '\n') return at + 3;
    }
    return std::string_view::npos;
}

TRequestExtentState TRequestCollector::Add(std::string_view bytes) {
    if (state_ != TRequestExtentState::NeedMore) return state_;
    received_.append(bytes);
    // When the state is still NeedMore, a nonzero length_ only comes from measureHead finding a
    // POST body still missing, so later chunks only need counting.
    if (length_ != 0) {  // the head is in; a POST body is on its way
        if (received_.size() >= length_) state_ = TRequestExtentState::Complete;
        return state_;
    }
    // Four bytes are enough to rule out every method word. Such a request is complete with what
    // has come, capped at maxBytes.
    if (received_.size() >= 4 && ClassifyMethod(received_) == THttpMethod::Unrecognised) {
        length_ = std::min(received_.size(), maxBytes_);
        return state_ = TRequestExtentState::Complete;
    }
    const std::size_t headEnd = FindHeadEnd(received_, searchFrom_);
    if (headEnd != std::string::npos) return state_ = measureHead(headEnd);
    if (!lineEnded_) {
        const std::size_t lineEnd = received_.find('\n', searchFrom_);
        if (lineEnd != std::string::npos) {
            lineEnded_ = true;
            if (std::string_view(received_).substr(0, lineEnd).find("HTTP/") ==
                std::string_view::npos) {
                if (lineEnd + 1 > maxBytes_) return state_ = TRequestExtentState::TooLarge;
                length_ = lineEnd + 1;
                return state_ = TRequestExtentState::Complete;
            }
        }
    }
    if (received_.size() >= maxBytes_) return state_ = TRequestExtentState::TooLarge;
    // The search resumes two bytes before the end, so an LF CR LF split across chunks is still
    // found.
    searchFrom_ = received_.size() - std::min<std::size_t>(received_.size(), 2);
    return state_;
}

TRequestExtentState TRequestCollector::measureHead(std::size_t headLength) {
    if (headLength > maxBytes_) return TRequestExtentState::TooLarge;
    if (ClassifyMethod(received_) != THttpMethod::Post) {
        length_ = headLength;
        return TRequestExtentState::Complete;
    }
    const std::optional<std::size_t> bodyLength =
        contentLength(std::string_view(received_).substr(0, headLength));
    if (!bodyLength) {
        if (received_.size() > maxBytes_) return TRequestExtentState::TooLarge;
        length_ = received_.size();
        return TRequestExtentState::Complete;
    }
    // The bound is checked by subtraction so that head plus body cannot overflow; headLength is at
    // most maxBytes here.
    if (*bodyLength > maxBytes_ - headLength) return TRequestExtentState::TooLarge;
    length_ = headLength + *bodyLength;
    return received_.size() >= length_ ? TRequestExtentState::Complete
                                       : TRequestExtentState::NeedMore;
}

std::string TRequestCollector::TakeRequest() {
    // Bytes received past length_ are cut off.
    if (state_ == TRequestExtentState::Complete && received_.size() > length_) {
        received_.resize(length_);
    }
    return std::move(received_);
}

TRequestExtent MeasureRequest(std::string_view received, std::size_t maxBytes) {
    TRequestCollector collector(maxBytes);
    const TRequestExtentState state = collector.Add(received);
    return {state, state == TRequestExtentState::TooLarge ? 0 : collector.Length()};
}
