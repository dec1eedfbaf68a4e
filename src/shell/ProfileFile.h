#pragma once
// Profile-file (INI) reading: one section of a settings file's text, its keys
// looked up without regard to letter case.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class TProfileSection {
  public:
    // Longest value handed out; longer values are cut to this many bytes.
    static constexpr std::size_t kMaxValueLength = 1023;

    // The keys of every section of `fileText` named `section` (any letter case).
    // Lines end with CR LF, LF or CR; section lines are "[name]"; key lines are
    // "key=value", both sides stripped of surrounding blanks. Other lines are
    // ignored. When a key occurs more than once, the first occurrence counts.
    TProfileSection(std::string_view fileText, std::string_view section);

    // The value of `key`, cut to kMaxValueLength; nullopt when the key is missing.
    std::optional<std::string> ReadString(std::string_view key) const;
    // A profile integer: decimal, or hexadecimal after "0x"/"0X"; `fallback` when the
    // key is missing, empty or malformed.
    std::int32_t ReadInteger(std::string_view key, std::int32_t fallback) const;
    // A switch: a profile integer with the default 0 or 1; on when not 0.
    bool ReadSwitch(std::string_view key, bool fallback) const;
    // A strict integer: signed decimal, or hexadecimal after a leading '$';
    // `fallback` when the key is missing or its value does not convert.
    std::int32_t ReadStrictInteger(std::string_view key, std::int32_t fallback) const;

  private:
    std::map<std::string, std::string, std::less<>> entries_;  // lower-case key to value
};

// The conversions behind ReadInteger and ReadStrictInteger; nullopt for text that
// is not such a number. Decimal values must fit 32 signed bits; hexadecimal values
// up to FFFFFFFF are taken as 32-bit two's complement.
std::optional<std::int32_t> ParseProfileInteger(std::string_view text);
std::optional<std::int32_t> ParseStrictInteger(std::string_view text);
