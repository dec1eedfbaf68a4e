// The event log: pane lines, the line cap, the file record and its failures.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "../support/TempDir.h"
#include "shell/EventLog.h"

namespace {

TEST(LogPane, MessagesWithLineBreaksBecomeSeveralLines) {
    TLogPane pane;
    std::vector<std::string> echoed;
    pane.SetLineSink([&](std::string_view line) { echoed.emplace_back(line); });
    pane.Add("one");
    // Breaks are CR LF, LF or CR, so this message becomes the four lines a, b, c and d.
    pane.Add("a\r\nb\nc\rd");
    pane.Add("x\r\n");
    pane.Add("");
    // "x\r\n" yields "x" and then an empty line, and Add("") adds one more empty line. A trailing
    // break here keeps its empty line, unlike the allow-list splitter.
    const std::vector<std::string> expected = {"one", "a", "b", "c", "d", "x", "", ""};
    EXPECT_EQ(std::vector<std::string>(pane.Lines().begin(), pane.Lines().end()), expected);
    // The line sink receives exactly the lines stored in the pane, in the same order.
    EXPECT_EQ(echoed, expected);
}

TEST(LogRecord, StampFourBlanksMessageCrLf) {
    std::tm t{};
    t.tm_mday = 5;
    t.tm_mon = 2;
    // tm_mon counts from 0 and tm_year from 1900, so these fields give 05.03.2024.
    t.tm_year = 2024 - 1900;
    t.tm_hour = 7;
    t.tm_min = 8;
    t.tm_sec = 9;
    EXPECT_EQ(FormatLogRecord(t, "Start"), "05.03.2024 07:08:09    Start\r\n");
    // CR LF is appended even when the message already ends with one, which leaves an empty line.
    EXPECT_EQ(FormatLogRecord(t, "a\r\nb\r\n"), "05.03.2024 07:08:09    a\r\nb\r\n\r\n");
}

class EventLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings_.LOGFILE = dir_.File("HTTPGATE.LOG");
        // Each test starts with file logging on and the file in the temp directory.
        settings_.LOGENABLED = true;
    }
    std::string logFile() const { return ReadFile(settings_.LOGFILE); }

    TTempDir dir_{"gate-log"};
    TGatewaySettings settings_;
    TLogPane pane_;
    TEventLog log_{settings_, pane_};
};

TEST_F(EventLogTest, FileRecordsAreAppendedWhenLoggingIsOn) {
    log_.ConsoleLog("Start");
    log_.RequestLog("request off", false);
    log_.RequestLog("request on", true);
    log_.ConsoleLog("first\r\nsecond\r\n");
    settings_.LOGENABLED = false;
    log_.ConsoleLog("not in the file");
    // After LOGENABLED goes off, ConsoleLog stops reaching the file, but RequestLog still follows
    // its own true argument.
    log_.RequestLog("request copy on", true);  // the thread's copy decides

    std::string file = logFile();
    // Every digit is masked so the time stamps compare equal whatever the clock says.
    for (char& c : file) {
        if (c >= '0' && c <= '9') c = '9';
    }
    const std::string stamp = "99.99.9999 99:99:99    ";
    EXPECT_EQ(file, stamp + "Start\r\n" + stamp + "request on\r\n" + stamp +
                        "first\r\nsecond\r\n\r\n" + stamp + "request copy on\r\n");
    // The eight pane lines are Start, two request lines, first, second and the empty line, the
    // line kept out of the file, and the last request line, so 1+2+3+1+1.
    EXPECT_EQ(pane_.LineCount(), 8u);
}

TEST_F(EventLogTest, ABatchsRecordsReachTheirFileInTheirOrder) {
    const auto masked = [](std::string text) {
        for (char& c : text) {
            if (c >= '0' && c <= '9') c = '9';
        }
        return text;
    };
    const std::string stamp = "99.99.9999 99:99:99    ";
    const std::string first = settings_.LOGFILE;
    const std::string second = dir_.File("OTHER.LOG");
    log_.BeginBatch();
    log_.RequestLog("one", true);
    log_.ConsoleLog("two\r\n");
    log_.RequestLog("pane only", false);
    settings_.LOGFILE = second;  // a start with other settings
    // Each record goes to the file named when it is logged, even inside a batch.
    log_.RequestLog("three", true);
    log_.EndBatch();
    log_.RequestLog("four", true);  // outside a batch

    EXPECT_EQ(masked(ReadFile(first)), stamp + "one\r\n" + stamp + "two\r\n\r\n");
    EXPECT_EQ(masked(ReadFile(second)), stamp + "three\r\n" + stamp + "four\r\n");
    // The six pane lines are one, two, its empty line, pane only, three and four.
    EXPECT_EQ(pane_.LineCount(), 6u);
}

TEST_F(EventLogTest, NoFileWhenLoggingIsOffAndNothingWithoutLogFile) {
    settings_.LOGENABLED = false;
    log_.ConsoleLog("pane only");
    EXPECT_FALSE(std::filesystem::exists(settings_.LOGFILE));
    EXPECT_EQ(pane_.LineCount(), 1u);

    settings_.LOGFILE.clear();
    settings_.LOGENABLED = true;
    // With no LOGFILE, ConsoleLog and RequestLog add nothing, not even to the pane.
    log_.ConsoleLog("dropped");
    log_.RequestLog("dropped", true);
    EXPECT_EQ(pane_.LineCount(), 1u);
    // PaneOnly writes to the pane whatever the log settings are.
    log_.PaneOnly("Error - Start : x");
    EXPECT_EQ(pane_.Lines().back(), "Error - Start : x");
}

TEST_F(EventLogTest, WriteFailuresAreSaidInThePaneOnceAMinutePerFile) {
    settings_.LOGFILE = dir_.File("gone/HTTPGATE.LOG");
    log_.ConsoleLog("kept in the pane");
    log_.RequestLog("also kept", true);
    settings_.LOGFILE = dir_.Path().string();  // a directory
    log_.RequestLog("kept as well", true);
    log_.ConsoleLog("and this");

    // Each failing file gives a single notice with errno and its text. The notice comes right
    // after the first line that failed, and later failures of the same file add nothing.
    const std::string gone = "Log: Can't write " + dir_.File("gone/HTTPGATE.LOG") + ": " +
                             std::to_string(ENOENT) + " (" + std::strerror(ENOENT) +
                             "); lines are shown here only";
    const std::string directory = "Log: Can't write " + dir_.Path().string() + ": " +
                                  std::to_string(EISDIR) + " (" + std::strerror(EISDIR) +
                                  "); lines are shown here only";
    const std::deque<std::string> expected = {"kept in the pane", gone,      "also kept",
                                              "kept as well",     directory, "and this"};
    EXPECT_EQ(pane_.Lines(), expected);
}

TEST_F(EventLogTest, ConsoleLogClearsAPaneOfMoreThan5000Lines) {
    settings_.LOGENABLED = false;
    for (int i = 0; i < 5000; ++i) log_.RequestLog("r", false);
    log_.ConsoleLog("at the cap");
    // ConsoleLog clears only when the pane already holds more than 5000 lines, and then adds its
    // own line.
    EXPECT_EQ(pane_.LineCount(), 5001u);  // 5000 is not more than 5000
    for (int i = 0; i < 999; ++i) log_.RequestLog("r", false);
    EXPECT_EQ(pane_.LineCount(), 6000u);  // request lines never test the cap
    log_.ConsoleLog("Acceptor: Can't accept: -1 - 9");
    ASSERT_EQ(pane_.LineCount(), 1u);
    EXPECT_EQ(pane_.Lines().front(), "Acceptor: Can't accept: -1 - 9");

    // kPaneLineLimit is a separate bound that request lines do test. From one line, kPaneLineLimit
    // more lines make kPaneLineLimit + 1, and the next request line clears the pane first.
    for (std::size_t i = 0; i < TEventLog::kPaneLineLimit; ++i) log_.RequestLog("r", false);
    EXPECT_EQ(pane_.LineCount(), TEventLog::kPaneLineLimit + 1);
    log_.RequestLog("past the limit", false);
    ASSERT_EQ(pane_.LineCount(), 1u);
    EXPECT_EQ(pane_.Lines().front(), "past the limit");
}

}  // namespace
