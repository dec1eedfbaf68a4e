/*
 * Drives the main thread with poll over the queue's wake descriptor, the signal pipe and, when a
 * screen is open, stdin, and passes each ready source to the form's handlers. Redraws are
 * throttled through lastDraw_ and kRedrawInterval. Queue draining pauses until nextBatch_ after a
 * busy batch. On leaving Run, the form is destroyed first, then the queue is closed, then the
 * output is flushed.
 */
#include "shell/ConsoleLoop.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "shell/ButtonBar.h"
#include "shell/ConsoleScreen.h"
#include "shell/ConsoleStatus.h"
#include "shell/OutputWriter.h"
#include "shell/SignalPipe.h"

namespace {

int millisecondsUntil(std::chrono::steady_clock::time_point when) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(when - std::chrono::steady_clock::now());
    // A time already past gives 0, so poll returns at once.
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// The smaller of two poll time-outs, where -1 means none.
int earlier(int a, int b) {
    if (a < 0) return b;
    if (b < 0) return a;
    return std::min(a, b);
}

}  // namespace

TConsoleLoop::TConsoleLoop(Tfmproxy& form, TMainThreadQueue& queue, TLogPane& pane, bool headless,
                           int outputFd)
    : form_(form), queue_(queue), pane_(pane), headless_(headless), outputFd_(outputFd) {}

TConsoleLoop::~TConsoleLoop() {
    // The sink lambda captures this, so it is detached before the pane could call into a destroyed
    // loop.
    pane_.SetLineSink(nullptr);
}

std::string TConsoleLoop::statusText() const {
    return ConsoleStatusText(form_.Status(Clock::now()));
}

void TConsoleLoop::drawIfDue(bool force) {
    if (!screen_) return;
    const std::string status = statusText();
    if (!screen_->NeedsDraw(form_.Controls(), status)) return;
    const auto now = Clock::now();
    // Unless forced, a change within kRedrawInterval of the last draw waits; Run's poll timeout
    // wakes the loop when that interval ends.
    if (!force && now - lastDraw_ < kRedrawInterval) return;
    screen_->Draw(form_.Controls(), status);
    lastDraw_ = now;
}

void TConsoleLoop::handleSignal(int signalNumber) {
    if (signalNumber == SIGHUP) {
        // Stop comes first, then start, so SIGHUP restarts the server.
        form_.btnStopClick();
        form_.btnStartClick();
    } else if (signalNumber == SIGINT || signalNumber == SIGTERM) {
        form_.Exit1Click();
    }
}

void TConsoleLoop::handleInput() {
    for (const TConsoleAction action : screen_->ReadInput(form_.Controls())) {
        switch (action) {
            case TConsoleAction::Start:
                form_.btnStartClick();
                break;
            case TConsoleAction::Stop:
                form_.btnStopClick();
                break;
            case TConsoleAction::Show:
                screen_->ShowNewest();
                break;
            case TConsoleAction::Exit:
                form_.Exit1Click();
                break;
            case TConsoleAction::OpenWeb:
                OpenLink(std::string(kWebAddress));
                break;
            case TConsoleAction::OpenMail:
                OpenLink("mailto:" + std::string(kMailAddress));
                break;
            case TConsoleAction::None:
                break;
        }
        // Once the form asks to close, the rest of the actions from the same read are dropped.
        if (form_.CloseRequested()) break;
    }
}

void TConsoleLoop::WaitServing(std::chrono::milliseconds pause) {
    const auto until = Clock::now() + pause;
    // The draw is forced so the screen shows the current state before the wait begins.
    drawIfDue(true);
    for (int left = millisecondsUntil(until); left > 0; left = millisecondsUntil(until)) {
        pollfd fd{queue_.WakeFd(), POLLIN, 0};
        // A timeout here only leads to a redraw check; the queue is drained only when its wake
        // descriptor is readable.
        if (::poll(&fd, 1, left) > 0) queue_.Drain();
        drawIfDue(false);
    }
}

int TConsoleLoop::Run() {
    // A terminal curses does not know gets the headless console.
    if (!headless_) screen_ = TConsoleScreen::Open(pane_);
    if (!screen_) {
        output_ = std::make_unique<TOutputWriter>(outputFd_);
        pane_.SetLineSink([this](std::string_view line) { output_->Append(line); });
    }
    // After the screen: curses leaves alone the handlers it finds installed.
    TSignalPipe& signals = TSignalPipe::Install();
    // The delay is measured from the start of Run; Timer1Timer fires on the first pass after it
    // while Timer1 is enabled.
    const auto autoStart = Clock::now() + kAutoStartDelay;

    int status = 0;
    while (!form_.CloseRequested() && !terminalGone_) {
        int timeout = -1;
        if (form_.Timer1Enabled()) timeout = millisecondsUntil(autoStart);
        if (screen_) {
            const bool due = screen_->NeedsDraw(form_.Controls(), statusText());
            // A pending change waits until the redraw interval ends; with nothing pending, the
            // loop still wakes every kStatusInterval to refresh the status line.
            timeout = earlier(timeout, due ? millisecondsUntil(lastDraw_ + kRedrawInterval)
                                           : static_cast<int>(kStatusInterval.count()));
        }

        // Right after a large batch, calls queued meanwhile wait for the next one.
        const bool batchDue = Clock::now() >= nextBatch_;
        if (!batchDue) timeout = earlier(timeout, millisecondsUntil(nextBatch_));

        // A descriptor of -1 makes poll ignore that entry, so wakes are not seen during the batch
        // pause; stdin, at index 2, is polled only with a screen.
        pollfd fds[3] = {{batchDue ? queue_.WakeFd() : -1, POLLIN, 0},
                         {signals.Fd(), POLLIN, 0},
                         {0, POLLIN, 0}};
        const nfds_t count = screen_ ? 3 : 2;
        const int ready = ::poll(fds, count, timeout);
        // EINTR is expected here: the signal's number is already in the pipe and is handled on
        // this pass or the next.
        if (ready < 0 && errno != EINTR) break;

        if (ready > 0 && fds[0].revents) {
            // For example, 20 calls drained means the next drain waits 5 ms, while 3 calls leave
            // no pause.
            if (queue_.Drain() >= kBusyBatch) nextBatch_ = Clock::now() + kBatchInterval;
        }
        if (ready > 0 && fds[1].revents) {
            for (const int s : signals.Take()) {
                // After a close is requested, further signals are ignored.
                if (!form_.CloseRequested()) handleSignal(s);
            }
        }
        if (screen_) {
            if (ready > 0 && (fds[2].revents & (POLLHUP | POLLERR | POLLNVAL))) {
                terminalGone_ = true;
            } else {
                handleInput();  // also after an interrupted poll: a resize arrives as a key
            }
        }
        if (form_.Timer1Enabled() && Clock::now() >= autoStart) form_.Timer1Timer();
        drawIfDue(false);
        if (!screen_ && form_.StartFailed()) {
            queue_.Drain();  // the failing listener's own lines come first
            status = kStartFailedStatus;
            break;
        }
    }

    // The closing stop sequence runs before the queue is closed, so calls queued meanwhile can
    // still be served.
    form_.FormDestroy();
    drawIfDue(true);
    queue_.Close();
    screen_.reset();
    if (output_) {
        // The sink is detached first, so no new lines reach the writer while Finish waits for
        // stdout.
        pane_.SetLineSink(nullptr);
        output_->Finish(kOutputFinishTime);
    }
    return status;
}
