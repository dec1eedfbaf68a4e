#pragma once
// The main thread's one loop: serves the worker threads' calls, the signals, the
// auto-start timer and, on a terminal, the console's keys and drawing. Headless,
// every line added to the log pane also goes to stdout.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "shell/EventLog.h"
#include "shell/MainThreadQueue.h"
#include "shell/Tfmproxy.h"

class TConsoleScreen;
class TOutputWriter;

class TConsoleLoop {
  public:
    // `headless`: no terminal console; pane lines are echoed to `outputFd`.
    TConsoleLoop(Tfmproxy& form, TMainThreadQueue& queue, TLogPane& pane, bool headless,
                 int outputFd = 1);
    ~TConsoleLoop();
    TConsoleLoop(const TConsoleLoop&) = delete;
    TConsoleLoop& operator=(const TConsoleLoop&) = delete;

    // Runs until the console closes (Exit, SIGINT, SIGTERM, or the terminal going
    // away), then runs the closing stop sequence and closes the queue. Returns the
    // process's exit status: 0, or kStartFailedStatus when a headless console ended
    // because a start failed (a service manager then sees the failure; on a
    // terminal the user can mend the settings and press START).
    int Run();

    // Keeps serving the queue (nothing else) for `pause`: the stop sequence's wait.
    void WaitServing(std::chrono::milliseconds pause);

    static constexpr std::chrono::milliseconds kAutoStartDelay{20};
    // Least time between two redraws while lines keep arriving.
    static constexpr std::chrono::milliseconds kRedrawInterval{40};
    // How often the status line (uptime, counts) is brought up to date.
    static constexpr std::chrono::milliseconds kStatusInterval{1000};
    // After a batch of at least kBusyBatch queued calls, the next batch waits
    // for kBatchInterval: a busy server's log lines are taken many at a time
    // rather than one wake of this thread (and of the stdout writer) for each
    // few. Smaller batches are followed at once, so a line of a quiet server is
    // out as soon as it was written.
    static constexpr std::size_t kBusyBatch = 16;
    static constexpr std::chrono::milliseconds kBatchInterval{5};
    static constexpr int kStartFailedStatus = 1;
    // Longest wait at the end for stdout to take the last lines.
    static constexpr std::chrono::milliseconds kOutputFinishTime{2000};

  private:
    using Clock = std::chrono::steady_clock;

    void handleSignal(int signalNumber);
    void handleInput();
    void drawIfDue(bool force);
    std::string statusText() const;

    Tfmproxy& form_;
    TMainThreadQueue& queue_;
    TLogPane& pane_;
    const bool headless_;
    const int outputFd_;
    // Headless: the pane's lines on their way to outputFd_.
    std::unique_ptr<TOutputWriter> output_;
    std::unique_ptr<TConsoleScreen> screen_;
    Clock::time_point lastDraw_{};
    Clock::time_point nextBatch_{};
    bool terminalGone_ = false;
};
