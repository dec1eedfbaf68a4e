#pragma once
// What every tag text must be, whatever the file: "Label: value" lines of known
// labels, values of well-formed UTF-8 without control bytes, none empty or too long.
#include <cstdlib>
#include <string_view>

#include "catalogue/TagText.h"
#include "text/ValidUtf8.h"

inline void CheckTagLines(std::string_view text) {
    if (ValidUtf8(text) != text) std::abort();
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        if (eol == std::string_view::npos) std::abort();
        const std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol + 1);
        const std::size_t colon = line.find(": ");
        if (colon == std::string_view::npos) std::abort();
        const std::string_view label = line.substr(0, colon);
        const std::string_view value = line.substr(colon + 2);
        if (label != "Title" && label != "Artist" && label != "Album" && label != "Year" &&
            label != "Camera" && label != "Date taken")
            std::abort();
        if (value.empty() || value.size() > kMaxTagValueBytes || value.front() == ' ' ||
            value.back() == ' ')
            std::abort();
        for (const char c : value)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
    }
}
