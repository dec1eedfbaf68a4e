// Arbitrary bytes as HTTPGATE.INI through the settings loader, as an allow-list
// file through its parser, and as a log message through the pane. Every value
// must stay within the 1023-byte cut (plus the program directory where a path is
// resolved), every allow-list line must match itself, and the pane must show one
// line more than the message has line breaks.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/EventLog.h"
#include "shell/IpAllowList.h"
#include "shell/SettingsLoader.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

const std::string kProgramDirectory = "/nonexistent/gate-fuzz";

void loadSettings(std::string_view text) {
    TGatewaySettings settings;
    try {
        LoadGatewaySettingsText(settings, text, kProgramDirectory);
    } catch (const ESettingsError&) {
    }
    const std::size_t bound = 1023 + kProgramDirectory.size() + 1;
    for (const std::string* value : {&settings.LOGFILE, &settings.HTML_DIR, &settings.INDEX_DIR,
                                     &settings.ROOT_URL, &settings.IPFILTER, &settings.CACHEDIR}) {
        check(value->size() <= bound);
    }
    check(!settings.LOGFILE.empty());
}

void parseAllowList(std::string_view text) {
    TIpAllowList list;
    list.AddLines(text);
    for (const std::string& line : SplitAllowListLines(text)) {
        check(line.find_first_of("\r\n") == std::string::npos);
        check(list.IsAddressAllowed(line) == !line.empty());
    }
    TIpAllowList again;
    again.AddLines(list.Text());
    check(again.Text() == list.Text());
}

void addToPane(std::string_view text) {
    TLogPane pane;
    pane.Add(text);
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            ++breaks;
        }
    }
    check(pane.LineCount() == breaks + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    loadSettings(text);
    parseAllowList(text);
    addToPane(text);
    return 0;
}
