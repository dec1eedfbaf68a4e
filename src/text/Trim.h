#pragma once
// Trimming a byte string at its ends by a class of bytes.

#include <string_view>

// Every byte up to and including the blank: control characters and ' '.
constexpr bool IsBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// ' ' and '\t', the blanks of header and form values.
constexpr bool IsSpaceOrTab(char c) {
    return c == ' ' || c == '\t';
}

template <class ByteClass>
constexpr std::string_view TrimFront(std::string_view s, ByteClass drop) {
    while (!s.empty() && drop(s.front())) s.remove_prefix(1);
    return s;
}

template <class ByteClass>
constexpr std::string_view TrimBack(std::string_view s, ByteClass drop) {
    while (!s.empty() && drop(s.back())) s.remove_suffix(1);
    return s;
}

template <class ByteClass>
constexpr std::string_view Trim(std::string_view s, ByteClass drop) {
    return TrimBack(TrimFront(s, drop), drop);
}
