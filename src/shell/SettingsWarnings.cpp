/*
 * Builds the lines logged at start for settings that load but misbehave: a settings file missing
 * from the program directory, an HTTP_PORT outside 1-65535, and TRUSTED_PROXIES entries that
 * ParseTrustedProxies rejects. ListeningPort supplies the port text that both of the first two
 * warnings quote.
 */
#include "shell/SettingsWarnings.h"

#include <sys/stat.h>

#include "shell/ProgramPaths.h"
#include "shell/SettingsLoader.h"
#include "shell/TrustedProxies.h"

int ListeningPort(std::int32_t value) {
    // Keeps the low 16 bits of the two's-complement value: -1 gives 65535 and 65536 gives 0, so
    // any value names some port.
    return static_cast<int>(static_cast<std::uint32_t>(value) & 0xFFFFu);
}

std::vector<std::string> SettingsWarnings(const TGatewaySettings& settings,
                                          const std::string& programDirectory) {
    std::vector<std::string> lines;
    const int port = ListeningPort(settings.HTTP_PORT);
    const std::string portText =
        port == 0 ? std::string("a free port the system picks") : "port " + std::to_string(port);

    const std::string file =
        AddTrailingBackslash(programDirectory) + std::string(kSettingsFileName);
    struct stat info {};
    // Any stat failure, not only an absent file, is reported as not found.
    if (::stat(file.c_str(), &info) != 0) {
        lines.push_back("Warning: " + file + " not found; the defaults are in use (" + portText +
                        ")");
    }
    // Checked on the raw value rather than the masked port, so 70000 warns while listening on port
    // 4464 (70000 - 65536).
    if (settings.HTTP_PORT < 1 || settings.HTTP_PORT > 65535) {
        lines.push_back("Warning: HTTP_PORT " + std::to_string(settings.HTTP_PORT) +
                        " is outside 1-65535; listening on " + portText);
    }
    for (const std::string& entry : ParseTrustedProxies(settings.TRUSTED_PROXIES).malformed) {
        lines.push_back("Warning: TRUSTED_PROXIES entry \"" + entry +
                        "\" is not an IP address; ignored");
    }
    return lines;
}
