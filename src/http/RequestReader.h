#pragma once
// Reading one request off a connection: the header up to its empty line and, for
// a POST, the body up to Content-Length, however the bytes are split into
// packets, within a size bound and a time-out per receive.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

struct TRequestLimits {
    std::size_t maxBytes = 64 * 1024;
    std::chrono::milliseconds receiveTimeout{30000};
};

enum class TRequestExtentState { NeedMore, Complete, TooLarge };

struct TRequestExtent {
    TRequestExtentState state = TRequestExtentState::NeedMore;
    // Complete: the request's length in the received bytes; what follows is not
    // part of it. NeedMore: the length the whole request will have once known
    // (the header is in), else 0.
    std::size_t length = 0;
};

// Whether `received` holds a whole request: the header ends with CR LF CR LF; a
// POST's body has as many bytes as its Content-Length header (name in any case)
// gives, or, without a readable one, whatever came with the header. A request
// that is or would become longer than `maxBytes` is too large.
TRequestExtent MeasureRequest(std::string_view received, std::size_t maxBytes);

enum class TReadStatus {
    Complete,  // `request` holds the request; a client that closed early leaves what it sent
    Failed,    // a receive failed; `error` is its errno
    TimedOut,  // no byte arrived within the time-out; `error` is its errno
    TooLarge,  // the request exceeds the size bound
};

struct TReadResult {
    TReadStatus status = TReadStatus::Complete;
    std::string request;
    int error = 0;
};

// Receives one request from the socket `handle`, setting its receive time-out.
TReadResult ReadRequest(int handle, const TRequestLimits& limits);
