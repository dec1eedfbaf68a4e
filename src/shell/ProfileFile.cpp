#include "shell/ProfileFile.h"

#include <limits>

#include "text/AsciiCase.h"
#include "text/Trim.h"

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view trimBlanks(std::string_view s) {
    return Trim(s, isBlank);
}

int digitValue(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9') {
        v = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        v = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        v = c - 'A' + 10;
    }
    return v < base ? v : -1;
}

// Digits only, no sign: nullopt when empty, not all digits or above `limit`.
std::optional<std::uint64_t> parseDigits(std::string_view digits, int base, std::uint64_t limit) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const int d = digitValue(c, base);
        if (d < 0) return std::nullopt;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        if (value > limit) return std::nullopt;
    }
    return value;
}

std::optional<std::int32_t> signedDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    const std::uint64_t limit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) + (negative ? 1 : 0);
    const auto value = parseDigits(text, 10, limit);
    if (!value) return std::nullopt;
    const auto signedValue = static_cast<std::int64_t>(*value);
    return static_cast<std::int32_t>(negative ? -signedValue : signedValue);
}

std::optional<std::int32_t> hex32(std::string_view digits) {
    const auto value = parseDigits(digits, 16, 0xFFFFFFFFu);
    if (!value) return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(*value));
}

}  // namespace

std::optional<std::int32_t> ParseProfileInteger(std::string_view text) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        return hex32(text.substr(2));
    }
    return signedDecimal(text);
}

std::optional<std::int32_t> ParseStrictInteger(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (!text.empty() && text[0] == '$') return hex32(text.substr(1));
    return signedDecimal(text);
}

TProfileSection::TProfileSection(std::string_view fileText, std::string_view section) {
    if (fileText.substr(0, 3) == "\xEF\xBB\xBF") fileText.remove_prefix(3);
    const std::string wanted = AsciiLowerCase(trimBlanks(section));
    bool inSection = false;
    while (!fileText.empty()) {
        const std::size_t end = fileText.find_first_of("\r\n");
        std::string_view line = fileText.substr(0, end);
        if (end == std::string_view::npos) {
            fileText = {};
        } else {
            const bool crlf =
                fileText[end] == '\r' && end + 1 < fileText.size() && fileText[end + 1] == '\n';
            fileText.remove_prefix(end + (crlf ? 2 : 1));
        }
        line = trimBlanks(line);
        if (!line.empty() && line.front() == '[') {
            const std::size_t close = line.find(']');
            const std::string_view name = line.substr(
                1, close == std::string_view::npos ? std::string_view::npos : close - 1);
            inSection = AsciiLowerCase(trimBlanks(name)) == wanted;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inSection || equals == std::string_view::npos) continue;
        entries_.emplace(AsciiLowerCase(trimBlanks(line.substr(0, equals))),
                         trimBlanks(line.substr(equals + 1)));
    }
}

std::optional<std::string> TProfileSection::ReadString(std::string_view key) const {
    const std::string wanted = AsciiLowerCase(trimBlanks(key));
    const auto found = entries_.find(wanted);
    if (found == entries_.end()) return std::nullopt;
    return found->second.substr(0, kMaxValueLength);
}

std::int32_t TProfileSection::ReadInteger(std::string_view key, std::int32_t fallback) const {
    const auto text = ReadString(key);
    if (!text) return fallback;
    return ParseProfileInteger(*text).value_or(fallback);
}

bool TProfileSection::ReadSwitch(std::string_view key, bool fallback) const {
    return ReadInteger(key, fallback ? 1 : 0) != 0;
}

std::int32_t TProfileSection::ReadStrictInteger(std::string_view key, std::int32_t fallback) const {
    const auto text = ReadString(key);
    if (!text) return fallback;
    return ParseStrictInteger(*text).value_or(fallback);
}
