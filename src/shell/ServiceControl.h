#pragma once
// The console's hold on the service it starts and stops: the listening thread of
// each start. The program wires it to the acceptor; tests use a fake.

#include <cstddef>
#include <cstdint>

struct TServiceCounts {
    std::uint64_t requests = 0;   // connections taken since the program started
    std::size_t connections = 0;  // open now
};

class TServiceControl {
  public:
    virtual ~TServiceControl() = default;

    // Forgets the current listener; a stopped or failed one may still be winding down.
    virtual void ClearListener() = 0;
    // Creates and starts a listener on the current settings and makes it current.
    // Throws std::exception (with the reason as what()) when it cannot be created.
    virtual void StartListener() = 0;
    // True while a listener is current (it stays current after StopListener).
    virtual bool HasListener() const = 0;
    // Closes the current listener's socket and sets its stop flag; does not wait
    // for it or for the request threads. Harmless on a listener already stopped.
    virtual void StopListener() = 0;
    // True when the current listener could not set itself up (create, bind,
    // listen); it has logged why.
    virtual bool ListenerFailed() const { return false; }
    // For the console's status line.
    virtual TServiceCounts Counts() const { return {}; }
};
