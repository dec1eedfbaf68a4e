// Start warnings about settings that load but will not do what was likely meant.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "shell/SettingsLoader.h"
#include "shell/SettingsWarnings.h"

namespace {

using Lines = std::vector<std::string>;

TEST(SettingsWarnings, MissingFilePortOutOfRangeAndMalformedProxies) {
    TTempDir dir("gate-warnings");
    const std::string program = dir.Path().string();
    const std::string missing = "Warning: " + program + "/HTTPGATE.INI not found; ";
    struct Case {
        const char* ini;  // nullptr: no settings file
        Lines lines;
    };
    // Out-of-range ports warn with the port actually used, which is the low 16 bits of the value
    // (65616 gives 80, -1 gives 65535, 0 lets the system pick). Each malformed proxy entry gets
    // its own warning while an empty entry between commas is skipped silently; an empty section
    // gives no warnings.
    const Case cases[] = {
        {nullptr, {missing + "the defaults are in use (port 80)"}},
        {"", {}},
        {"HTTP_PORT=8080\nTRUSTED_PROXIES=127.0.0.1, ::1\n", {}},
        {"HTTP_PORT=65535", {}},
        {"HTTP_PORT=65616", {"Warning: HTTP_PORT 65616 is outside 1-65535; listening on port 80"}},
        {"HTTP_PORT=0",
         {"Warning: HTTP_PORT 0 is outside 1-65535; listening on a free port the system picks"}},
        {"HTTP_PORT=-1", {"Warning: HTTP_PORT -1 is outside 1-65535; listening on port 65535"}},
        {"TRUSTED_PROXIES=10.0.0.1,proxy.lan,,10.0.0.0/8",
         {"Warning: TRUSTED_PROXIES entry \"proxy.lan\" is not an IP address; ignored",
          "Warning: TRUSTED_PROXIES entry \"10.0.0.0/8\" is not an IP address; ignored"}},
    };
    for (const Case& c : cases) {
        // Removing the file first makes the null case truly have no settings file, whatever an
        // earlier case wrote.
        std::filesystem::remove(dir.File("HTTPGATE.INI"));
        if (c.ini != nullptr)
            WriteFile(dir.File("HTTPGATE.INI"), std::string("[CONFIG]\n") + c.ini);
        TGatewaySettings settings;
        LoadGatewaySettings(settings, program);
        EXPECT_EQ(SettingsWarnings(settings, program), c.lines) << (c.ini ? c.ini : "<no file>");
    }
}

TEST(SettingsWarnings, ListeningPortIsTheLow16Bits) {
    const std::pair<std::int32_t, int> cases[] = {
        {80, 80}, {65536 + 80, 80}, {65536, 0}, {-1, 65535}, {0x7FFFFFFF, 65535}};
    for (const auto& [value, port] : cases) EXPECT_EQ(ListeningPort(value), port) << value;
}

}  // namespace
