/*
 * Scans the settings text once, tracking whether the current section header matches, and keeps the
 * lower-cased keys of matching sections in entries_. The readers look keys up there and parse
 * values with ParseLegacyInteger in one of two syntaxes.
 */
#include "shell/ProfileFile.h"

#include "text/AsciiCase.h"
#include "text/LegacyInteger.h"
#include "text/Trim.h"

namespace {

// Line breaks are not blanks here; the splitter has already removed them.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view trimBlanks(std::string_view s) {
    return Trim(s, isBlank);
}

}  // namespace

std::optional<std::int32_t> ParseProfileInteger(std::string_view text) {
    return ParseLegacyInteger<std::int32_t>(text, LegacySyntax::kProfile);
}

std::optional<std::int32_t> ParseStrictInteger(std::string_view text) {
    return ParseLegacyInteger<std::int32_t>(text, LegacySyntax::kStrict);
}

TProfileSection::TProfileSection(std::string_view fileText, std::string_view section) {
    // A UTF-8 byte order mark is dropped so a header on the first line still starts with '['.
    if (fileText.substr(0, 3) == "\xEF\xBB\xBF") fileText.remove_prefix(3);
    const std::string wanted = AsciiLowerCase(trimBlanks(section));
    bool inSection = false;
    while (!fileText.empty()) {
        // "a\r\nb" gives line "a" and leaves "b". A lone CR or LF ends a line by itself.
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
            // With no ']' the rest of the line is the name, so "[ Config" matches "config".
            const std::size_t close = line.find(']');
            const std::string_view name = line.substr(
                1, close == std::string_view::npos ? std::string_view::npos : close - 1);
            // A non-matching header ends the collecting; a later header with the wanted name
            // resumes it.
            inSection = AsciiLowerCase(trimBlanks(name)) == wanted;
            continue;
        }
        const std::size_t equals = line.find('=');
        // Lines before any header are outside every section and are skipped.
        if (!inSection || equals == std::string_view::npos) continue;
        // emplace keeps an existing key, which is why the first occurrence counts.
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
    // The fallback is mapped to 1 or 0. "2" reads as on, and an unparsable value gives the
    // fallback.
    return ReadInteger(key, fallback ? 1 : 0) != 0;
}

std::int32_t TProfileSection::ReadStrictInteger(std::string_view key, std::int32_t fallback) const {
    const auto text = ReadString(key);
    if (!text) return fallback;
    return ParseStrictInteger(*text).value_or(fallback);
}
