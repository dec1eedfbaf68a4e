#pragma once
// SIGINT, SIGTERM and SIGHUP delivered as bytes on a pipe, so the main loop acts
// on them between its other work and never inside a handler. SIGPIPE is ignored.

#include <vector>

class TSignalPipe {
  public:
    // Installs the handlers (once per process) and returns the process's pipe.
    static TSignalPipe& Install();

    // Readable while signals are waiting; for poll().
    int Fd() const { return readFd_; }
    // The signals that arrived since the last call, in arrival order.
    std::vector<int> Take();

  private:
    TSignalPipe();
    int readFd_ = -1;
};
