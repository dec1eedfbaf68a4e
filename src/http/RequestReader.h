#pragma once
// Collecting one request from the bytes a connection delivers, however they are
// split into packets: the head up to its empty line and, for a POST, the body up
// to Content-Length, within a size bound. Reading the socket is the poller's.

#include <cstddef>
#include <string>
#include <string_view>

struct TRequestLimits {
    std::size_t maxBytes = 64 * 1024;
};

enum class TRequestExtentState { NeedMore, Complete, TooLarge };

struct TRequestExtent {
    TRequestExtentState state = TRequestExtentState::NeedMore;
    // Complete: the request's length in the received bytes; what follows is not
    // part of it. NeedMore: the length the whole request will have once known
    // (the head is in), else 0.
    std::size_t length = 0;
};

// Where the head of `text` ends: just after its first empty line, whose lines end
// with LF or CR LF. npos when no empty line has arrived; the search starts at
// `from` (a resumed search passes the received size less 2).
std::size_t FindHeadEnd(std::string_view text, std::size_t from = 0);

// Gathers the bytes of one request as they arrive. Complete when:
// - the head has ended and the method is no POST;
// - a POST's body has as many bytes as its Content-Length header (name in any
//   case) gives, or, without a readable one, with whatever came with the head;
// - the request line ended with no "HTTP/" version in it (an HTTP/0.9 request,
//   which has no head);
// - the first four bytes name no method: the answer no longer depends on the rest.
// A request that is or would become longer than the bound is too large.
class TRequestCollector {
  public:
    explicit TRequestCollector(std::size_t maxBytes = TRequestLimits{}.maxBytes)
        : maxBytes_(maxBytes) {}

    // Adds received bytes; returns the state after them. Bytes after a complete
    // or too large request are ignored.
    TRequestExtentState Add(std::string_view bytes);
    TRequestExtentState State() const { return state_; }
    // See TRequestExtent::length.
    std::size_t Length() const { return length_; }
    // Complete: the request without what followed it; otherwise all received.
    std::string TakeRequest();

  private:
    TRequestExtentState measureHead(std::size_t headLength);

    std::size_t maxBytes_;
    std::string received_;
    TRequestExtentState state_ = TRequestExtentState::NeedMore;
    std::size_t length_ = 0;
    std::size_t searchFrom_ = 0;  // where the search for the head's end resumes
    bool lineEnded_ = false;      // the request line has ended
};

// The state of `received` as one collector would see it.
TRequestExtent MeasureRequest(std::string_view received, std::size_t maxBytes);

enum class TReadStatus {
    Complete,  // `request` holds the request; a client that closed early leaves what it sent
    Failed,    // a receive failed; `error` is its errno
    TimedOut,  // the request did not arrive within the time-out; `error` is EAGAIN
    TooLarge,  // the request exceeds the size bound
};

struct TReadResult {
    TReadStatus status = TReadStatus::Complete;
    std::string request;
    int error = 0;
    // The client ended its sending side before or with the request.
    bool clientEnded = false;
};
