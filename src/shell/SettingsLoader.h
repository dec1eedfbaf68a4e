#pragma once
// Loading HTTPGATE.INI (section CONFIG) into the settings record.

#include <stdexcept>
#include <string>
#include <string_view>

#include "search/GatewaySettings.h"

inline constexpr std::string_view kSettingsFileName = "HTTPGATE.INI";

// A start-up failure found while loading: a missing log directory, or a missing
// allow-list directory or file. what() is the message the console shows.
class ESettingsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads `programDirectory`/HTTPGATE.INI into `settings`, key by key. A missing or
// unreadable file reads as if every key were missing. Throws ESettingsError when
// logging is on and the log file's directory does not exist, or filtering is on
// and the allow-list file or its directory does not exist; the keys after that
// check are then left as they were.
void LoadGatewaySettings(TGatewaySettings& settings, const std::string& programDirectory);

// The same over the settings file's text.
void LoadGatewaySettingsText(TGatewaySettings& settings, std::string_view fileText,
                             const std::string& programDirectory);

// The first byte of `executablePath` upper-cased when it is a letter A-Z, else
// empty. (A drive letter; Linux paths begin with '/', which gives empty.)
std::string CdromDriveLetterOf(std::string_view executablePath);
