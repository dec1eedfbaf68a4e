#pragma once
// ASCII-only letter case. Only A-Z and a-z change; every other byte, including
// the bytes of UTF-8 sequences, passes through untouched, so these helpers are
// safe on any byte string whatever its encoding.

#include <string>
#include <string_view>

constexpr bool AsciiIsUpper(char c) {
    return static_cast<unsigned char>(c - 'A') < 26;
}
constexpr bool AsciiIsLower(char c) {
    return static_cast<unsigned char>(c - 'a') < 26;
}
constexpr bool AsciiIsLetter(char c) {
    return AsciiIsUpper(c) || AsciiIsLower(c);
}
constexpr bool AsciiIsDigit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

constexpr char AsciiToLower(char c) {
    return AsciiIsUpper(c) ? static_cast<char>(c | 0x20) : c;
}
constexpr char AsciiToUpper(char c) {
    return AsciiIsLower(c) ? static_cast<char>(c & ~0x20) : c;
}

// The other case of an ASCII letter; any other byte unchanged.
constexpr char AsciiOtherCase(char c) {
    return AsciiIsLetter(c) ? static_cast<char>(c ^ 0x20) : c;
}

constexpr bool AsciiEqualFold(char a, char b) {
    return AsciiToLower(a) == AsciiToLower(b);
}

inline std::string AsciiLowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = AsciiToLower(c);
    return out;
}

inline std::string AsciiUpperCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = AsciiToUpper(c);
    return out;
}
