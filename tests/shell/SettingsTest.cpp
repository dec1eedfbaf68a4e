// Settings: path helpers, profile-file reading, number kinds and the loader.
#include <gtest/gtest.h>

#include <string>

#include "../support/TempDir.h"
#include "shell/ProfileFile.h"
#include "shell/ProgramPaths.h"
#include "shell/SettingsLoader.h"

namespace {

// DirectoryPart keeps the text before the last slash, keeps a lone leading slash as "/", gives an
// empty string when there is no slash, and for a trailing slash drops only that slash ("logs/"
// gives "logs").
TEST(ProgramPaths, SplitAppendAndResolve) {
    EXPECT_EQ(DirectoryPart("/opt/gate/HTTPGATE.LOG"), "/opt/gate");
    EXPECT_EQ(DirectoryPart("/HTTPGATE.LOG"), "/");
    EXPECT_EQ(DirectoryPart("HTTPGATE.LOG"), "");
    EXPECT_EQ(DirectoryPart("logs/"), "logs");

    // AddTrailingBackslash appends a forward slash only to a non-empty path that does not already
    // end in one; an empty path stays empty rather than becoming "/".
    EXPECT_EQ(AddTrailingBackslash(""), "");
    EXPECT_EQ(AddTrailingBackslash("/web"), "/web/");
    EXPECT_EQ(AddTrailingBackslash("/web/"), "/web/");

    struct Case {
        const char* path;
        const char* programDirectory;
        const char* expected;
    };
    // ResolveDotPath rewrites only a leading "./" or ".\\" that has text after it, joining the
    // program directory with the rest; "/" as directory gives "/web" rather than "//web", a
    // further slash is kept as it stands, and any other path (plain, "../" or empty) comes back
    // unchanged.
    const Case cases[] = {
        {"./web", "/opt/gate", "/opt/gate/web"},
        {".\\web", "/opt/gate", "/opt/gate/web"},
        {"./web", "/", "/web"},
        {"./", "/opt/gate", "./"},  // two characters only
        {".//x", "/opt/gate", "/opt/gate//x"},
        {"web", "/opt/gate", "web"},
        {"../web", "/opt/gate", "../web"},
        {"", "/opt/gate", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveDotPath(c.path, c.programDirectory), c.expected) << c.path;
    }
}

TEST(ProgramPaths, ProgramDirectoryHoldsTheRunningExecutable) {
    const std::string exe = ExecutablePath();
    ASSERT_FALSE(exe.empty());
    // ProgramDirectory is the directory part of the running executable's path, and the
    // one-argument ResolveDotPath resolves against it.
    EXPECT_EQ(ProgramDirectory(), DirectoryPart(exe));
    EXPECT_EQ(ResolveDotPath("./x"), ProgramDirectory() + "/x");
}

TEST(ProfileFile, SectionsKeysAndValues) {
    // The text covers each reading rule: a byte order mark and keys before any section are
    // ignored; section names match without regard to case, with spaces inside the brackets and
    // words after them ignored; a bare carriage return ends a line; keys and values are trimmed of
    // spaces and tabs; the first occurrence of a key wins; lines without "=" are skipped; a value
    // splits at its first "="; a later section of the same name is read too.
    const std::string text =
        "\xEF\xBB\xBFHTTP_PORT=1\r\n"  // before any section
        "[other]\nRoot_Url=/wrong\n"
        " [ config ] trailing words\r"
        "  root_url \t=  /search/ files  \r\n"
        "ROOT_URL=/second\n"
        "no equals sign\n"
        "EMPTY=\n"
        "eq=a=b\n"
        "[Other]\nHTML_DIR=/elsewhere\n"
        "[CONFIG]\nHTML_DIR=/web\n" +
        std::string("LONG=") + std::string(1030, 'x');
    const TProfileSection ini(text, "CONFIG");
    EXPECT_EQ(ini.ReadString("ROOT_URL"), "/search/ files");
    EXPECT_EQ(ini.ReadString("html_dir"), "/web");
    EXPECT_EQ(ini.ReadString("EMPTY"), "");
    EXPECT_EQ(ini.ReadString("EQ"), "a=b");
    EXPECT_EQ(ini.ReadString("HTTP_PORT"), std::nullopt);
    EXPECT_EQ(ini.ReadString("no equals sign"), std::nullopt);
    // Values longer than 1023 characters are cut to their first 1023.
    EXPECT_EQ(ini.ReadString("LONG"), std::string(1023, 'x'));
}

TEST(ProfileFile, NumberKinds) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> profile;
        std::optional<std::int32_t> strict;
    };
    // ParseProfileInteger takes signed decimal or 0x hex but not "$"; ParseStrictInteger takes "$"
    // hex but not 0x. Hex up to 32 bits wraps into the signed range (FFFFFFFF gives -1) and wider
    // hex fails; decimal outside the int32 range fails; a leading zero stays decimal; a sign
    // before "$", an empty number or any trailing text fails.
    const Case cases[] = {
        {"81", 81, 81},
        {"-5", -5, -5},
        {"+7", 7, 7},
        {"0x51", 81, std::nullopt},
        {"0X1f", 31, std::nullopt},
        {"$1F", std::nullopt, 31},
        {"$FFFFFFFF", std::nullopt, -1},
        {"0xFFFFFFFF", -1, std::nullopt},
        {"0x100000000", std::nullopt, std::nullopt},
        {"2147483647", 2147483647, 2147483647},
        {"2147483648", std::nullopt, std::nullopt},
        {"-2147483648", INT32_MIN, INT32_MIN},
        {"081", 81, 81},
        {"", std::nullopt, std::nullopt},
        {"0x", std::nullopt, std::nullopt},
        {"$", std::nullopt, std::nullopt},
        {"-$10", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"ten", std::nullopt, std::nullopt},
        {"yes", std::nullopt, std::nullopt},
        {"12abc", std::nullopt, std::nullopt},
        {"1 2", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseProfileInteger(c.text), c.profile) << c.text;
        EXPECT_EQ(ParseStrictInteger(c.text), c.strict) << c.text;
    }
    // ParseStrictInteger skips leading spaces.
    EXPECT_EQ(ParseStrictInteger("   42"), 42);
}

// One field of the record as text, by key name.
std::string field(const TGatewaySettings& s, std::string_view key) {
    // Flags print as "on" or "off" so one table of strings can check every field; an unknown key
    // fails the test instead of matching silently.
    const auto b = [](bool on) { return std::string(on ? "on" : "off"); };
    if (key == "HTTP_PORT") return std::to_string(s.HTTP_PORT);
    if (key == "RECEIVING_BUFFER") return std::to_string(s.RECEIVING_BUFFER);
    if (key == "LOGENABLED") return b(s.LOGENABLED);
    if (key == "LOGFILE") return s.LOGFILE;
    if (key == "HTML_DIR") return s.HTML_DIR;
    if (key == "INDEX_DIR") return s.INDEX_DIR;
    if (key == "ROOT_URL") return s.ROOT_URL;
    if (key == "USE_BLANK") return b(s.USE_BLANK);
    if (key == "MAX_CONTENT_LENGTH") return std::to_string(s.MAX_CONTENT_LENGTH);
    if (key == "BOLD_CONTENT") return std::to_string(s.BOLD_CONTENT);
    if (key == "MAX_LISTED_COUNT") return std::to_string(s.MAX_LISTED_COUNT);
    if (key == "DISPLAY_COUNT") return std::to_string(s.DISPLAY_COUNT);
    if (key == "SEARCH_LEVEL") return std::to_string(s.SEARCH_LEVEL);
    if (key == "SEARCH_LEVEL_AUTO") return std::to_string(s.SEARCH_LEVEL_AUTO);
    if (key == "IPFENABLED") return b(s.IPFENABLED);
    if (key == "IPFILTER") return s.IPFILTER;
    if (key == "CDROM_MODE") return b(s.CDROM_MODE);
    if (key == "ENABLECACHE") return b(s.ENABLECACHE);
    if (key == "CACHEDIR") return s.CACHEDIR;
    if (key == "EXTRACT_CONTEXT") return std::to_string(s.EXTRACT_CONTEXT);
    if (key == "MAX_QUERY_WORDS") return std::to_string(s.MAX_QUERY_WORDS);
    if (key == "SEARCH_TIME_LIMIT") return std::to_string(s.SEARCH_TIME_LIMIT);
    if (key == "LISTEN_BACKLOG") return std::to_string(s.LISTEN_BACKLOG);
    if (key == "REQUEST_TIMEOUT") return std::to_string(s.REQUEST_TIMEOUT);
    if (key == "MAX_CONNECTIONS_PER_ADDRESS") return std::to_string(s.MAX_CONNECTIONS_PER_ADDRESS);
    if (key == "NAME_LOOKUPS") return b(s.NAME_LOOKUPS);
    if (key == "INDEX_CACHE_MB") return std::to_string(s.INDEX_CACHE_MB);
    ADD_FAILURE() << "no field " << key;
    return {};
}

class SettingsLoaderTest : public ::testing::Test {
  protected:
    // Writes HTTPGATE.INI (unless `ini` is null) and loads it into settings_.
    void load(const char* ini) {
        // With a null `ini` the loader sees whatever file an earlier call in the same test left,
        // or no file at all in a new fixture.
        if (ini != nullptr) WriteFile(dir_.File("HTTPGATE.INI"), ini);
        LoadGatewaySettings(settings_, program());
    }
    // The temporary directory stands as the program directory, so every default path and every
    // "./" path resolves inside it.
    std::string program() const { return dir_.Path().string(); }

    TTempDir dir_{"gate-settings"};
    TGatewaySettings settings_;
};

TEST_F(SettingsLoaderTest, MissingFileGivesEveryDefault) {
    load(nullptr);
    const std::string p = program();
    // Defaults for file and directory keys are joined to the program directory; HTML_DIR is that
    // directory with a trailing slash.
    const std::pair<const char*, std::string> expected[] = {
        {"HTTP_PORT", "80"},
        {"RECEIVING_BUFFER", "6000"},
        {"LOGENABLED", "off"},
        {"LOGFILE", p + "/HTTPGATE.LOG"},
        {"HTML_DIR", p + "/"},
        {"INDEX_DIR", p + "/INDEX"},
        {"ROOT_URL", ""},
        {"USE_BLANK", "on"},
        {"MAX_CONTENT_LENGTH", "500"},
        {"BOLD_CONTENT", "1"},
        {"MAX_LISTED_COUNT", "1000"},
        {"DISPLAY_COUNT", "20"},
        {"SEARCH_LEVEL", "2"},
        {"SEARCH_LEVEL_AUTO", "0"},
        {"IPFENABLED", "off"},
        {"IPFILTER", p + "/HTTPIP.DAT"},
        {"CDROM_MODE", "off"},
        {"ENABLECACHE", "off"},
        {"CACHEDIR", p + "/CACHE"},
        {"EXTRACT_CONTEXT", "0"},
        {"MAX_QUERY_WORDS", "64"},
        {"SEARCH_TIME_LIMIT", "10"},
        {"LISTEN_BACKLOG", "0"},  // 0: the system's maximum
        {"REQUEST_TIMEOUT", "30"},
        {"MAX_CONNECTIONS_PER_ADDRESS", "32"},
        {"NAME_LOOKUPS", "on"},
        {"INDEX_CACHE_MB", "64"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(field(settings_, key), value) << key;
}

TEST_F(SettingsLoaderTest, KeyKinds) {
    const std::string p = program();
    struct Case {
        std::string ini;  // the CONFIG section's body
        const char* key;
        std::string expected;
    };
    // The cases show which parser each key uses: HTTP_PORT, RECEIVING_BUFFER and REQUEST_TIMEOUT
    // take 0x but not "$", while MAX_CONTENT_LENGTH and MAX_QUERY_WORDS take "$" but not 0x. A
    // number that does not parse, or an empty one, keeps the default; negatives are kept. Flags
    // are on for any non-zero number and otherwise keep their default ("yes" leaves USE_BLANK on,
    // "true" leaves ENABLECACHE off). Only HTML_DIR, INDEX_DIR, CACHEDIR and LOGFILE resolve "./";
    // an empty or blank LOGFILE falls back to its default, an empty HTML_DIR or IPFILTER stays
    // empty.
    const Case cases[] = {
        {"HTTP_PORT=0x51", "HTTP_PORT", "81"},
        {"HTTP_PORT=abc", "HTTP_PORT", "80"},
        {"HTTP_PORT=", "HTTP_PORT", "80"},
        {"HTTP_PORT=$51", "HTTP_PORT", "80"},
        {"http_port =  8080 ", "HTTP_PORT", "8080"},
        {"RECEIVING_BUFFER=0x10", "RECEIVING_BUFFER", "16"},
        {"USE_BLANK=0", "USE_BLANK", "off"},
        {"USE_BLANK=yes", "USE_BLANK", "on"},
        {"USE_BLANK=", "USE_BLANK", "on"},
        {"ENABLECACHE=2", "ENABLECACHE", "on"},
        {"ENABLECACHE=true", "ENABLECACHE", "off"},
        {"CDROM_MODE=-1", "CDROM_MODE", "on"},
        {"MAX_CONTENT_LENGTH=", "MAX_CONTENT_LENGTH", "500"},
        {"MAX_CONTENT_LENGTH=$20", "MAX_CONTENT_LENGTH", "32"},
        {"MAX_CONTENT_LENGTH=0x20", "MAX_CONTENT_LENGTH", "500"},
        {"DISPLAY_COUNT=ten", "DISPLAY_COUNT", "20"},
        {"MAX_LISTED_COUNT=-3", "MAX_LISTED_COUNT", "-3"},
        {"SEARCH_LEVEL=3", "SEARCH_LEVEL", "3"},
        {"SEARCH_LEVEL_AUTO=1", "SEARCH_LEVEL_AUTO", "1"},
        {"BOLD_CONTENT=0", "BOLD_CONTENT", "0"},
        {"EXTRACT_CONTEXT=1", "EXTRACT_CONTEXT", "1"},
        {"MAX_QUERY_WORDS=$10", "MAX_QUERY_WORDS", "16"},
        {"SEARCH_TIME_LIMIT=x", "SEARCH_TIME_LIMIT", "10"},
        {"REQUEST_TIMEOUT=0x3c", "REQUEST_TIMEOUT", "60"},
        {"MAX_CONNECTIONS_PER_ADDRESS=4", "MAX_CONNECTIONS_PER_ADDRESS", "4"},
        {"NAME_LOOKUPS=0", "NAME_LOOKUPS", "off"},
        {"INDEX_CACHE_MB=0", "INDEX_CACHE_MB", "0"},
        {"HTML_DIR=", "HTML_DIR", ""},
        {"HTML_DIR=./web", "HTML_DIR", p + "/web"},
        {"HTML_DIR=.\\web", "HTML_DIR", p + "/web"},
        {"HTML_DIR=web", "HTML_DIR", "web"},
        {"INDEX_DIR=./idx", "INDEX_DIR", p + "/idx"},
        {"CACHEDIR=./c", "CACHEDIR", p + "/c"},
        {"ROOT_URL=./x", "ROOT_URL", "./x"},
        {"IPFILTER=./ip.dat", "IPFILTER", "./ip.dat"},
        {"IPFILTER=", "IPFILTER", ""},
        {"LOGFILE=", "LOGFILE", p + "/HTTPGATE.LOG"},
        {"LOGFILE=   ", "LOGFILE", p + "/HTTPGATE.LOG"},
        {"LOGFILE=./gate.log", "LOGFILE", p + "/gate.log"},
        {"LOGFILE=/var/log/gate.log", "LOGFILE", "/var/log/gate.log"},
    };
    for (const Case& c : cases) {
        // Each case rewrites the file and reloads into the same record; only the case's own key is
        // compared.
        load(("[CONFIG]\r\n" + c.ini + "\r\n").c_str());
        EXPECT_EQ(field(settings_, c.key), c.expected) << c.ini;
    }
}

TEST_F(SettingsLoaderTest, StartFailuresStopLoadingWithTheirMessages) {
    const std::string p = program();
    WriteFile(dir_.File("ip.dat"), "127.0.0.1\n");
    struct Case {
        std::string ini;
        std::string message;
    };
    // The log check looks only at the directory part of LOGFILE, so a bare name yields an empty
    // directory in the message; the filter check looks at the directory first and then at the
    // file, and a path naming a directory fails as a missing file.
    const Case cases[] = {
        {"LOGENABLED=1\nLOGFILE=" + p + "/missing/gate.log",
         "Directory : \"" + p + "/missing\" for log not exist."},
        {"LOGENABLED=1\nLOGFILE=gate.log", "Directory : \"\" for log not exist."},
        {"IPFENABLED=1\nIPFILTER=" + p + "/missing/ip.dat",
         "Directory : \"" + p + "/missing\" for ip filtering not exist."},
        {"IPFENABLED=1\nIPFILTER=" + p + "/absent.dat",
         "File : \"" + p + "/absent.dat\" for ip filtering not exist."},
        {"IPFENABLED=1\nIPFILTER=" + p, "File : \"" + p + "\" for ip filtering not exist."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        // A new record each time, so the default checks below are not affected by an earlier case.
        TGatewaySettings fresh;
        // ENABLECACHE is placed after the failing keys so it shows whether reading stopped at the
        // check.
        WriteFile(dir_.File("HTTPGATE.INI"), "[CONFIG]\n" + c.ini + "\nENABLECACHE=1\n");
        try {
            LoadGatewaySettings(fresh, p);
            ADD_FAILURE() << "no failure";
        } catch (const ESettingsError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_FALSE(fresh.ENABLECACHE);  // read after the checks: never reached
        EXPECT_EQ(fresh.HTTP_PORT, 80);   // read before them
    }

    // Existing log directory and list file: no failure, everything read.
    load(("[CONFIG]\nLOGENABLED=1\nIPFENABLED=1\nIPFILTER=" + p + "/ip.dat\nENABLECACHE=1\n")
             .c_str());
    EXPECT_TRUE(settings_.ENABLECACHE);
}

TEST_F(SettingsLoaderTest, FailedLoadKeepsLaterKeysFromTheLastStart) {
    // Loading is not all-or-nothing: keys read before a failing check take their new values and
    // keys after it keep the values from the previous load.
    load("[CONFIG]\nIPFENABLED=0\nCACHEDIR=/first\n");
    EXPECT_EQ(settings_.CACHEDIR, "/first");
    EXPECT_THROW(load("[CONFIG]\nHTTP_PORT=81\nIPFENABLED=1\nIPFILTER=/nonexistent/x\n"
                      "CACHEDIR=/second\n"),
                 ESettingsError);
    EXPECT_EQ(settings_.HTTP_PORT, 81);
    EXPECT_EQ(settings_.CACHEDIR, "/first");
}

TEST(SettingsLoader, CdromDriveLetter) {
    // A letter before a colon is returned in upper case; a path without that form, an empty path
    // or a digit before the colon gives an empty string.
    EXPECT_EQ(CdromDriveLetterOf("/opt/gate/httpgate"), "");
    EXPECT_EQ(CdromDriveLetterOf("d:\\gate\\httpgate.exe"), "D");
    EXPECT_EQ(CdromDriveLetterOf("E:/x"), "E");
    EXPECT_EQ(CdromDriveLetterOf(""), "");
    EXPECT_EQ(CdromDriveLetterOf("1:/x"), "");
}

}  // namespace
