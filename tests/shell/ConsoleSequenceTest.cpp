// The console's start and stop sequences and its button states, over a fake service.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "../support/TempDir.h"
#include "shell/Tfmproxy.h"

namespace {

using Journal = std::vector<std::string>;

// Records what the console asks of the service in the same journal as the pane's lines.
class FakeService : public TServiceControl {
  public:
    explicit FakeService(Journal& journal) : journal_(journal) {}
    // Clearing drops the current listener, so HasListener stays false until a later start
    // succeeds.
    void ClearListener() override {
        journal_.push_back("<clear>");
        current_ = false;
    }
    void StartListener() override {
        // A failing start throws before anything is recorded and after the console's clear, which
        // leaves no listener current.
        if (failStart) throw std::runtime_error("no listener");
        journal_.push_back("<listen>");
        current_ = true;
    }
    bool HasListener() const override { return current_; }
    // Stopping is only recorded and leaves current_ as it is. A stopped listener therefore still
    // counts as current for the console's next stop.
    void StopListener() override { journal_.push_back("<stop>"); }

    // When set, every following StartListener call throws.
    bool failStart = false;

  private:
    Journal& journal_;
    bool current_ = false;
};

class ConsoleSequenceTest : public ::testing::Test {
  protected:
    ConsoleSequenceTest() {
        // Pane lines go into the same journal as the fake service's calls, so their order relative
        // to each other can be checked.
        pane_.SetLineSink([this](std::string_view line) { journal_.emplace_back(line); });
        // The file holds only the [CONFIG] header, so every setting takes its default.
        ini("");
    }
    // The form reads HTTPGATE.INI from the temp directory at each start, so a rewrite takes effect
    // on the next start.
    void ini(const std::string& body) { WriteFile(dir_.File("HTTPGATE.INI"), "[CONFIG]\n" + body); }
    // Returns the journal so far and leaves an empty one for the next step.
    Journal take() { return std::exchange(journal_, {}); }
    // The booleans follow TConsoleControls' order, btnStart, btnStop, Start1, Stop1. Running means
    // that start is disabled and stop is enabled.
    TConsoleControls started() const { return {false, true, false, true}; }
    TConsoleControls stopped() const { return {true, false, true, false}; }
    void expectControls(const TConsoleControls& c) const {
        EXPECT_EQ(form_.Controls().btnStart, c.btnStart);
        EXPECT_EQ(form_.Controls().btnStop, c.btnStop);
        EXPECT_EQ(form_.Controls().Start1, c.Start1);
        EXPECT_EQ(form_.Controls().Stop1, c.Stop1);
    }

    // Members are built in declaration order, so the journal, settings, pane and log exist before
    // the service and form that hold references to them.
    TTempDir dir_{"gate-console"};
    Journal journal_;
    TGatewaySettings settings_;
    TLogPane pane_;
    TEventLog log_{settings_, pane_};
    TIpAllowList allowList_;
    FakeService service_{journal_};
    // The form gets the temp directory for its INI and CACHE folder, and a program path. It also
    // gets a wait function that records each pause instead of sleeping.
    Tfmproxy form_{settings_,
                   log_,
                   allowList_,
                   service_,
                   dir_.Path().string(),
                   "/opt/gate/httpgate",
                   [this](std::chrono::milliseconds pause) {
                       journal_.push_back("<wait " + std::to_string(pause.count()) + ">");
                   }};
};

// These lines open every start's output, before the settings lines.
const Journal kStartLines = {
    "Start",
    "Version: 0.81",
    "Socket  Version : 2.2",
    "Description     : POSIX sockets",
    "SystemStatus    : Running",
};

// Adds the five settings lines that follow kStartLines, with the flags given as 0 or 1.
Journal startLines(const std::string& port, const std::string& buffer, const char* log,
                   const char* filter, const char* cache) {
    Journal lines = kStartLines;
    lines.push_back("port    : " + port);
    lines.push_back("InBuff      : " + buffer);
    lines.push_back(std::string("Loging      : ") + log);
    lines.push_back(std::string("IpFiltering : ") + filter);
    lines.push_back(std::string("Caching     : ") + cache);
    return lines;
}

Journal concat(Journal a, const Journal& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The timer fires twice, but the auto start runs only once and turns the timer off.
// RECEIVING_BUFFER=0x10 is shown as 16, and ENABLECACHE=7 is shown as 1 and creates the CACHE
// directory.
TEST_F(ConsoleSequenceTest, AutoStartRunsOnceAndWritesTheStartLines) {
    expectControls(stopped());
    ini("HTTP_PORT=8081\nRECEIVING_BUFFER=0x10\nENABLECACHE=7\n");
    form_.Timer1Timer();
    form_.Timer1Timer();
    EXPECT_FALSE(form_.Timer1Enabled());
    EXPECT_EQ(take(), concat(startLines("8081", "16", "0", "0", "1"), {"<clear>", "<listen>"}));
    expectControls(started());
    EXPECT_TRUE(std::filesystem::is_directory(dir_.Path() / "CACHE"));
    EXPECT_EQ(settings_.HTTP_PORT, 8081);
}

TEST_F(ConsoleSequenceTest, StopThenStartRereadsTheSettings) {
    form_.btnStartClick();
    take();
    form_.btnStopClick();
    // A stop writes the closing line, stops the listener, waits 500 ms and then writes "Stop.".
    EXPECT_EQ(take(), (Journal{"Closing all connection ...", "<stop>", "<wait 500>", "Stop."}));
    expectControls(stopped());

    ini("HTTP_PORT=9090\n");
    form_.btnStartClick();
    // The rewritten INI sets only the port, so the buffer falls back to 6000.
    EXPECT_EQ(take(), concat(startLines("9090", "6000", "0", "0", "0"), {"<clear>", "<listen>"}));
    expectControls(started());
}

TEST_F(ConsoleSequenceTest, FailedStartShowsTheErrorLineAndTheStartedState) {
    ini("LOGENABLED=1\nLOGFILE=" + dir_.File("missing/gate.log") + "\n");
    form_.btnStartClick();
    // The missing log directory ends the start before any start line and before the clear. Even
    // so, the buttons show the started state.
    EXPECT_EQ(take(), (Journal{"Error - Start : Directory : \"" + dir_.File("missing") +
                               "\" for log not exist."}));
    expectControls(started());

    // STOP after a failed first start: nothing to stop, nothing written.
    form_.btnStopClick();
    // Nothing was cleared or started, so HasListener is false and the stop writes nothing.
    EXPECT_EQ(take(), Journal{});
    expectControls(stopped());
}

TEST_F(ConsoleSequenceTest, StopAfterAFailedRestartStopsTheEarlierListenerAgain) {
    form_.btnStartClick();
    form_.btnStopClick();
    EXPECT_FALSE(form_.StartFailed());
    service_.failStart = true;
    form_.btnStartClick();
    // The listener's exception message follows the "Error - Start : " prefix.
    EXPECT_EQ(take().back(), "Error - Start : no listener");
    EXPECT_TRUE(form_.StartFailed());
    // The failed start cleared the listener, so nothing is current any more...
    form_.btnStopClick();
    EXPECT_EQ(take(), Journal{});

    // ...but a start that fails before the clear leaves the earlier one current.
    service_.failStart = false;
    form_.btnStartClick();
    EXPECT_FALSE(form_.StartFailed());
    form_.btnStopClick();
    ini("IPFENABLED=1\nIPFILTER=" + dir_.File("none.dat") + "\n");
    form_.btnStartClick();
    take();
    form_.btnStopClick();
    // The full stop sequence shows that the listener from the last successful start is still
    // current.
    EXPECT_EQ(take(), (Journal{"Closing all connection ...", "<stop>", "<wait 500>", "Stop."}));
}

TEST_F(ConsoleSequenceTest, AllowListIsDumpedOnceBeforeTheListenerStarts) {
    WriteFile(dir_.File("ip.dat"), "10.0.0.2\n10.0.0.1\n");
    ini("IPFENABLED=1\nIPFILTER=" + dir_.File("ip.dat") + "\n");
    form_.btnStartClick();
    // The allow list comes sorted, one entry per pane line and then an empty line, between the
    // clear and the listen.
    EXPECT_EQ(take(), concat(startLines("80", "6000", "0", "1", "0"),
                             {"<clear>", "10.0.0.1", "10.0.0.2", "", "<listen>"}));
    form_.btnStopClick();
    take();
    form_.btnStartClick();
    // A second start dumps nothing, because the allow list loads once per process.
    EXPECT_EQ(take(), concat(startLines("80", "6000", "0", "1", "0"), {"<clear>", "<listen>"}));
}

TEST_F(ConsoleSequenceTest, AllowListReadFailureEndsTheStart) {
    const std::string fifo = dir_.File("ip.fifo");
    // A FIFO at the IPFILTER path makes the allow-list read fail.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ini("IPFENABLED=1\nIPFILTER=" + fifo + "\n");
    form_.btnStartClick();
    const Journal lines = take();
    // There are five fixed lines, five settings lines, the clear and the error line, so 5 + 5 + 2
    // gives kStartLines.size() + 7.
    ASSERT_EQ(lines.size(), kStartLines.size() + 7);
    EXPECT_EQ(lines[lines.size() - 2], "<clear>");
    EXPECT_EQ(lines.back().rfind("Error - Start : Exception CRIPF :", 0), 0u) << lines.back();
    // The clear ran and no listen followed, so no listener is left.
    EXPECT_FALSE(service_.HasListener());
}

TEST_F(ConsoleSequenceTest, ExitStopsThenTheClosingConsoleStopsAgain) {
    form_.btnStartClick();
    take();
    form_.Exit1Click();
    EXPECT_TRUE(form_.CloseRequested());
    form_.FormDestroy();
    const Journal stop = {"Closing all connection ...", "<stop>", "<wait 500>", "Stop."};
    // The fake's StopListener leaves its listener current, so the second stop also runs the whole
    // sequence.
    EXPECT_EQ(take(), concat(stop, stop));
}

TEST(ConsoleParameters, MinimiseParameter) {
    // The first three letters must be "min" in any case. A leading dash or a shorter word is
    // refused.
    EXPECT_TRUE(IsMinimizeParameter("MIN"));
    EXPECT_TRUE(IsMinimizeParameter("minimized"));
    EXPECT_TRUE(IsMinimizeParameter("Minimal"));
    EXPECT_FALSE(IsMinimizeParameter("-min"));
    EXPECT_FALSE(IsMinimizeParameter("mi"));
}

TEST_F(ConsoleSequenceTest, WarningsFollowTheStartLinesBeforeTheListenerStarts) {
    // The start checks receive the settings in use, and each string they return becomes one pane
    // line.
    form_.SetStartChecks([](const TGatewaySettings& settings) {
        return std::vector<std::string>{"checked " + settings.INDEX_DIR};
    });
    ini("HTTP_PORT=65616\n");
    form_.btnStartClick();
    // The port line still shows 65616, the port warning comes before the checks' lines, and both
    // come before the listen.
    EXPECT_EQ(take(), concat(startLines("65616", "6000", "0", "0", "0"),
                             {"<clear>",
                              "Warning: HTTP_PORT 65616 is outside 1-65535; listening on port 80",
                              "checked " + dir_.File("INDEX"), "<listen>"}));
    form_.btnStopClick();
    take();

    std::filesystem::remove(dir_.File("HTTPGATE.INI"));
    form_.btnStartClick();
    // Without an INI file the defaults are used and a warning names the missing file.
    EXPECT_EQ(take(), concat(startLines("80", "6000", "0", "0", "0"),
                             {"<clear>",
                              "Warning: " + dir_.File("HTTPGATE.INI") +
                                  " not found; the defaults are in use (port 80)",
                              "checked " + dir_.File("INDEX"), "<listen>"}));
}

TEST_F(ConsoleSequenceTest, StatusFollowsStartStopAndFailure) {
    using Clock = std::chrono::steady_clock;
    EXPECT_EQ(form_.Status(Clock::now()).state, TServiceState::Stopped);
    ini("HTTP_PORT=8081\n");
    form_.btnStartClick();
    // Status is asked for 90 seconds after the start, so the uptime is at least 89 seconds even
    // with time spent between the start and this call.
    TConsoleStatus status = form_.Status(Clock::now() + std::chrono::seconds(90));
    EXPECT_EQ(status.state, TServiceState::Running);
    EXPECT_EQ(status.port, 8081);
    EXPECT_GE(status.uptime, std::chrono::seconds(89));
    form_.btnStopClick();
    EXPECT_EQ(form_.Status(Clock::now()).state, TServiceState::Stopped);
    service_.failStart = true;
    form_.btnStartClick();
    // A failed start makes the state Failed rather than Stopped.
    EXPECT_EQ(form_.Status(Clock::now()).state, TServiceState::Failed);
}

}  // namespace
