/*
 * Scans the request head line by line for X-Forwarded-For and keeps the value of the last such
 * header. It then takes that value's last comma-separated entry, strips blanks, a trailing CR and
 * one pair of enclosing brackets, and leaves the verdict to NormalClientAddress.
 */
#include "http/ForwardedFor.h"

#include "http/RequestReader.h"
#include "shell/ClientAddress.h"

namespace {

constexpr std::string_view kHeaderName = "x-forwarded-for";

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && (isBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

bool namesHeader(std::string_view line) {
    // The colon must follow the name at once, so a blank before it fails the match. Only ASCII A
    // to Z are lower-cased.
    if (line.size() <= kHeaderName.size() || line[kHeaderName.size()] != ':') return false;
    for (std::size_t i = 0; i < kHeaderName.size(); ++i) {
        char c = line[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kHeaderName[i]) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> ForwardedClient(std::string_view request) {
    const std::size_t headEnd = FindHeadEnd(request);
    std::string_view head = request.substr(0, headEnd);
    // The request line names no header.
    const std::size_t firstEnd = head.find('\n');
    if (firstEnd == std::string_view::npos) return std::nullopt;
    head.remove_prefix(firstEnd + 1);

    std::optional<std::string_view> value;
    while (!head.empty()) {
        const std::size_t end = head.find('\n');
        const std::string_view line = head.substr(0, end);
        // A later header overwrites an earlier one, so the last header wins.
        if (namesHeader(line)) value = line.substr(kHeaderName.size() + 1);
        if (end == std::string_view::npos) break;
        head.remove_prefix(end + 1);
    }
    if (!value) return std::nullopt;
    const std::size_t comma = value->rfind(',');
    std::string_view last =
        trimmed(comma == std::string_view::npos ? *value : value->substr(comma + 1));
    // The size > 2 test leaves a bare "[]" as it is.
    if (last.size() > 2 && last.front() == '[' && last.back() == ']') {
        last = last.substr(1, last.size() - 2);
    }
    return NormalClientAddress(last);
}
