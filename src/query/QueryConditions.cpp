#include "query/QueryConditions.h"

#include <algorithm>
#include <climits>

#include "query/MatchMask.h"
#include "text/AsciiCase.h"
#include "text/PipeList.h"
#include "text/StringEdit.h"
#include "text/Utf8Case.h"

namespace {

bool isTrimmed(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isTrimmed(s.front())) s.remove_prefix(1);
    while (!s.empty() && isTrimmed(s.back())) s.remove_suffix(1);
    return s;
}

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Calls `test` on every item of a '|'-ended list; false as soon as one fails.
template <typename Test>
bool everyItemPasses(std::string_view list, Test test) {
    const int items = CountPipes(list);
    for (int i = 1; i <= items; ++i) {
        if (!test(GetPipeItem(list, i))) return false;
    }
    return true;
}

bool passesOperator(char op, int comparison) {
    switch (op) {
        case '<':
            return comparison < 0;
        case '=':
            return comparison == 0;
        case '>':
            return comparison > 0;
        default:
            return true;
    }
}

}  // namespace

std::string ExtractCondition(std::string& query, std::string_view key) {
    const std::string upper = AsciiUpperCase(query);
    std::string opener = "[";
    opener += AsciiUpperCase(key);
    const std::size_t start = upper.find(opener);
    if (start == std::string::npos) return {};

    const std::size_t runStart = start + opener.size();
    std::size_t runEnd = upper.find(' ', runStart);
    if (runEnd == std::string::npos) runEnd = upper.size();
    std::string value(trimmed(std::string_view(upper).substr(runStart, runEnd - runStart)));

    std::size_t removeEnd = runEnd;
    if (endsWith(value, "]")) {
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

bool ExtensionConditionsPass(std::string_view extensionList, std::string_view fileName) {
    const int items = CountPipes(extensionList);
    if (items == 0) return true;
    const std::string extension = FileExtension(fileName);
    if (extension.empty()) return false;
    const std::string text = extension + "|";
    // Letters beyond ASCII match in either case where the text is UTF-8.
    const auto ascii = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    const bool asciiText = ascii(text);
    std::string folded;
    for (int i = 1; i <= items; ++i) {
        const std::string item = GetPipeItem(extensionList, i);
        if (asciiText && ascii(item)) {
            if (MatchMask(text, item, false)) return true;
            continue;
        }
        if (folded.empty()) folded = Utf8FoldCase(text);
        if (MatchMask(folded, Utf8FoldCase(item), false)) return true;
    }
    return false;
}

bool SizeConditionPasses(std::string_view value, std::int64_t fileSize) {
    if (value.empty()) return true;
    long long number = 0;
    bool anyDigit = false;
    for (char c : value) {
        if (!AsciiIsDigit(c)) continue;
        number = number * 10 + (c - '0');
        if (number > INT_MAX) return true;
        anyDigit = true;
    }
    if (!anyDigit) return true;

    const std::string upper = AsciiUpperCase(value);
    std::int64_t size = fileSize;
    if (endsWith(upper, "MB")) {
        size = fileSize / kBytesPerMB;
    } else if (endsWith(upper, "KB")) {
        size = fileSize / kBytesPerKB + 1;
    }
    const auto n = static_cast<std::int64_t>(number);
    return passesOperator(value.front(), size < n ? -1 : size == n ? 0 : 1);
}

bool SizeConditionsPass(std::string_view sizeList, std::int64_t fileSize) {
    return everyItemPasses(sizeList,
                           [&](const std::string& v) { return SizeConditionPasses(v, fileSize); });
}

bool DateConditionPasses(std::string_view value, const TLocalDateTime& fileDate) {
    if (value.empty()) return true;
    const auto date = ParseShortDateTime(value.substr(1));
    if (!date) return true;
    return passesOperator(value.front(), CompareDays(fileDate, *date));
}

bool DateConditionsPass(std::string_view dateList, const TLocalDateTime& fileDate) {
    return everyItemPasses(dateList,
                           [&](const std::string& v) { return DateConditionPasses(v, fileDate); });
}
