#pragma once
// One accepted TCP connection, owned by its request thread: sending whole
// responses, draining what the client still sends, and the close.

#include <chrono>
#include <string>
#include <string_view>
#include <utility>

#include "http/FileTail.h"

class TConnection {
  public:
    // Takes ownership of the socket `handle`.
    explicit TConnection(int handle) : handle_(handle) {}
    // Closes the socket.
    ~TConnection();
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    int Handle() const { return handle_; }

    // Bounds every later send: a client that stops reading cannot hold the thread.
    void SetSendTimeout(std::chrono::milliseconds timeout);

    // Sends all of `bytes` (several sends when the socket takes part at a time),
    // never raising SIGPIPE. False when the socket refused: the peer is gone, or
    // the send time-out passed.
    bool Send(std::string_view bytes);

    // Sends `tail` (taking its file) after what Send sent, waiting within the send
    // time-out; with KeepUnsent, what the socket does not take at once is kept
    // (TakeFileTail). False when the socket refused or the file ended early.
    bool SendFile(TFileTail tail);
    TFileTail TakeFileTail() { return std::exchange(fileTail_, TFileTail{}); }

    // Makes sends and receives block (the poller reads with the socket non-blocking).
    void SetBlocking();

    // True when received bytes wait unread.
    bool HasPendingInput() const;
    // True when the client has ended its sending side and nothing waits unread.
    bool ClientEnded() const;

    // Ends the sending side, then reads and drops what the client still sends,
    // until it closes, `maxBytes` arrived or `timeout` passed in all; closing with
    // unread input would reset the connection and could lose the answer before
    // the client reads it.
    void FinishSending(std::size_t maxBytes, std::chrono::milliseconds timeout);
    // From now on, what the socket cannot take at once is kept (TakeUnsent)
    // instead of waited for; the socket stays non-blocking.
    void KeepUnsent() { keepUnsent_ = true; }
    std::string TakeUnsent() { return std::move(unsent_); }
    // Gives up the socket as it is, which the caller closes.
    int Release();

  private:
    int handle_;
    bool keepUnsent_ = false;
    std::string unsent_;
    TFileTail fileTail_;
};
