/*
 * Extracts plain text from XML in one forward pass. Character data is copied and entities are
 * decoded by decodeEntity. Each '<' starts a comment, CDATA section, processing instruction,
 * declaration or tag. These are skipped, or for listed elements turned into a line end or blank
 * through separate. Elements are matched by their local name after the last colon. Skipped
 * elements jump ahead to their closing tag. Output is capped at maxBytes.
 */
#include "catalogue/XmlText.h"

#include <algorithm>
#include <iterator>

#include "text/AsciiCase.h"
#include "text/Utf8Case.h"

namespace {

// Compared with the lower-cased local name, so "W:P" and "text:h" both match.
constexpr std::string_view kLineElements[] = {
    "article", "blockquote", "br",      "caption", "cr",    "dd", "div", "dt",         "h",
    "h1",      "h2",         "h3",      "h4",      "h5",    "h6", "li",  "line-break", "p",
    "pre",     "row",        "section", "si",      "table", "td", "th",  "title",      "tr"};

constexpr std::string_view kBlankElements[] = {"s", "tab"};

// Elements whose content is not text of the document.
constexpr std::string_view kSkippedElements[] = {"delText", "instrText", "script", "style"};

template <std::size_t N>
bool listed(const std::string_view (&list)[N], std::string_view name) {
    return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

bool isNameByte(char c) {
    // Any byte above the space except '>' and '/' continues a tag name, so "<br/>" yields "br".
    return c != '>' && c != '/' && static_cast<unsigned char>(c) > ' ';
}

// A line end or blank, unless the text already ends in one.
void separate(std::string& out, char separator) {
    // Nothing is added at the start or after a line end. A trailing blank or tab is replaced when
    // a line end is asked for, so "abc " becomes "abc\n".
    if (out.empty() || out.back() == '\n') return;
    if (out.back() == ' ' || out.back() == '\t') {
        if (separator == '\n') out.back() = '\n';
        return;
    }
    out += separator;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes the entity at the start of `text` (after '&'); returns its length up to
// and including ';', or 0 when it is not one (the '&' is then text).
std::size_t decodeEntity(std::string_view text, std::string& out) {
    // The ';' must lie within the next 12 bytes, and "&;" is no entity.
    const std::size_t end = text.substr(0, 12).find(';');
    if (end == std::string_view::npos || end == 0) return 0;
    const std::string_view name = text.substr(0, end);
    if (name[0] == '#') {
        std::uint32_t code = 0;
        const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty()) return 0;
        for (char c : digits) {
            const int v = hex ? hexValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
            if (v < 0) return 0;
            code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
            // Stopping above 0x10FFFF, the largest code point, also keeps code from overflowing.
            // Example: "#x41;" appends "A" and returns 5.
            if (code > 0x10FFFF) return 0;
        }
        // Control characters and no-break spaces separate words like a blank.
        const bool blank = (code < 0x20 && code != '\t' && code != '\n') || code == 0xA0;
        AppendUtf8(out, blank ? U' ' : char32_t(code));
        return end + 1;
    }
    static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
    // Unknown names such as "copy" return 0, leaving "&copy;" as text.
    for (const auto& [entity, text] : kNamed) {
        if (name == entity) {
            out += text;
            return end + 1;
        }
    }
    return 0;
}

}  // namespace

void AppendXmlText(std::string_view xml, std::string& out, std::size_t maxBytes) {
    std::size_t i = 0;
    // Moves i past the next occurrence of end, or to the end of the input when there is none.
    const auto skipPast = [&](std::string_view end) {
        const std::size_t at = xml.find(end, i);
        i = at == std::string_view::npos ? xml.size() : at + end.size();
    };
    // The limit is checked only between steps, so one entity or byte can overrun it; the final
    // resize trims the excess.
    while (i < xml.size() && out.size() < maxBytes) {
        const char c = xml[i];
        if (c == '&') {
            const std::size_t length = decodeEntity(xml.substr(i + 1), out);
            if (length == 0) out += '&';
            i += 1 + length;
            continue;
        }
        if (c != '<') {
            out += c;
            ++i;
            continue;
        }
        const std::string_view rest = xml.substr(i);
        if (rest.starts_with("<!--")) {
            skipPast("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            const std::size_t start = i + 9;
            const std::size_t end = xml.find("]]>", start);
            const std::string_view data =
                xml.substr(start, end == std::string_view::npos ? end : end - start);
            // CDATA is copied raw, at most the room left; the min avoids an unsigned wrap when out
            // is already full.
            out.append(data.substr(0, maxBytes - std::min(maxBytes, out.size())));
            i = end == std::string_view::npos ? xml.size() : end + 3;
        } else if (rest.starts_with("<?")) {
            skipPast("?>");
        } else if (rest.starts_with("<!")) {
            // A declaration; a DOCTYPE's internal subset is bracketed.
            int brackets = 0;
            // Counts brackets so that a '>' inside a DOCTYPE's internal subset does not end the
            // declaration.
            for (++i; i < xml.size(); ++i) {
                if (xml[i] == '[') ++brackets;
                if (xml[i] == ']') --brackets;
                if (xml[i] == '>' && brackets <= 0) break;
            }
            // Steps over the '>'. At the end of input, i passes the size and the loop stops.
            ++i;
        } else {
            // A start or end tag: its name, then attributes whose quoted values may
            // hold '>'.
            std::size_t k = i + 1;
            const bool closing = k < xml.size() && xml[k] == '/';
            if (closing) ++k;
            const std::size_t nameStart = k;
            while (k < xml.size() && isNameByte(xml[k])) ++k;
            const std::string_view qualified = xml.substr(nameStart, k - nameStart);
            char quote = 0;
            // A '>' inside a quoted attribute value does not close the tag.
            for (; k < xml.size(); ++k) {
                if (quote != 0) {
                    if (xml[k] == quote) quote = 0;
                } else if (xml[k] == '"' || xml[k] == '\'') {
                    quote = xml[k];
                } else if (xml[k] == '>') {
                    break;
                }
            }
            // A '/' just before '>' marks an empty element such as "<br/>", which has no content
            // to skip.
            const bool empty = k > i && k < xml.size() && xml[k - 1] == '/';
            i = k + 1;
            const std::size_t colon = qualified.rfind(':');
            const std::string_view name =
                colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
            const std::string lower = AsciiLowerCase(name);
            if (listed(kLineElements, lower)) {
                separate(out, '\n');
            } else if (listed(kBlankElements, lower)) {
                separate(out, ' ');
            } else if (!closing && !empty && listed(kSkippedElements, name) && !qualified.empty()) {
                skipPast("</" + std::string(qualified));
                skipPast(">");
            }
        }
    }
    if (out.size() > maxBytes) out.resize(maxBytes);
}
