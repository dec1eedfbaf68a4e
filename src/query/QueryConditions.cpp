#include "query/QueryConditions.h"

#include "text/AsciiCase.h"
#include "text/StringEdit.h"
#include "text/Trim.h"

std::string ExtractCondition(std::string& query, std::string_view key) {
    const std::string upper = AsciiUpperCase(query);
    std::string opener = "[";
    opener += AsciiUpperCase(key);
    const std::size_t start = upper.find(opener);
    if (start == std::string::npos) return {};

    const std::size_t runStart = start + opener.size();
    std::size_t runEnd = upper.find(' ', runStart);
    if (runEnd == std::string::npos) runEnd = upper.size();
    std::string value(
        Trim(std::string_view(upper).substr(runStart, runEnd - runStart), IsBlankOrControl));

    std::size_t removeEnd = runEnd;
    if (value.ends_with(']')) {
        value.pop_back();
        if (removeEnd < query.size()) ++removeEnd;
    }
    query.erase(start, removeEnd - start);

    if (!value.empty()) {
        ReplaceAllExact(value, "*.", "");
        if (!value.empty() && value.front() == '.') value.erase(0, 1);
    }
    return value;
}

TQueryConditions ExtractConditions(std::string& query) {
    TQueryConditions c;
    for (std::string v; !(v = ExtractCondition(query, kExtensionKey)).empty();) {
        c.extensions += "." + v + "|";
    }
    for (std::string v; !(v = ExtractCondition(query, kFileSizeKey)).empty();) c.sizes += v + "|";
    for (std::string v; !(v = ExtractCondition(query, kFileDateKey)).empty();) c.dates += v + "|";
    return c;
}

std::string ProtectNumberDots(std::string_view query, bool queryHasEmail) {
    // "~~~" marks a protected dot while the others are replaced.
    std::string s(query);
    for (char d = '0'; d <= '9'; ++d)
        ReplaceAllExact(s, std::string{d, '.'}, std::string{d} + "~~~");
    if (!queryHasEmail) ReplaceAllExact(s, ".", " ");
    for (char d = '0'; d <= '9'; ++d)
        ReplaceAllExact(s, std::string{d} + "~~~", std::string{d, '.'});
    return s;
}

std::string FileExtension(std::string_view fileName) {
    const std::size_t slash = fileName.find_last_of("/\\:");
    const std::string_view name =
        slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : AsciiUpperCase(name.substr(dot));
}
