#pragma once
// How a served file is presented, by the extension of its name: the content type,
// whether the browser shows it (text, images, PDF) or saves it, and whether it
// is a type that may run scripts (HTML, SVG, XML), which is then sandboxed.

#include <string>
#include <string_view>

struct TServedFileType {
    std::string_view contentType;
    bool inlined = false;
    bool scriptable = false;

    bool operator==(const TServedFileType&) const = default;
};

// By the extension after the name's last '.', in any case; an unknown or missing
// one is application/octet-stream, saved.
TServedFileType ServedFileTypeOf(std::string_view fileName);

// The Content-Disposition value: "inline" or "attachment", then the name as an
// ASCII fallback (bytes outside printable ASCII, '"' and '\' as '_') and as
// UTF-8 percent-encoded (filename*).
std::string ContentDisposition(std::string_view fileName, bool inlined);
