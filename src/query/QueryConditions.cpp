#include "query/QueryConditions.h"

#include <algorithm>

#include "text/AsciiCase.h"
#include "text/StringEdit.h"
#include "text/Trim.h"

namespace {

// The value of a condition whose run (upper-cased) is `run`: trimmed, a final
// "]" dropped (`closed` tells), then "*." sequences and one leading "." removed.
std::string conditionValue(std::string_view run, bool& closed) {
    std::string value(Trim(run, IsBlankOrControl));
    closed = value.ends_with(']');
    if (closed) value.pop_back();
    if (!value.empty()) {
        ReplaceAllExact(value, "*.", "");
        if (!value.empty() && value.front() == '.') value.erase(0, 1);
    }
    return value;
}

// ExtractCondition for `key` again and again until it returns "", each value
// handed to `take`, in one pass: the query before a removed condition stays as
// it was, so the next one is looked for from the end of that text only (minus
// the opener's length, as an opener may straddle the place of a removal). What
// is kept of the query so far is `head`; `query` from `at` on is still as given.
template <typename Take>
void extractEach(std::string& query, std::string_view key, Take take) {
    std::string opener = "[";
    opener += AsciiUpperCase(key);
    const std::string upper = AsciiUpperCase(query);
    std::string head;
    std::size_t at = 0;
    for (;;) {
        // Where the first opener of head + query[at..] starts, in that text.
        std::size_t start = std::string::npos;
        const std::size_t lookback = std::min(head.size(), opener.size() - 1);
        std::string window = AsciiUpperCase(std::string_view(head).substr(head.size() - lookback));
        window.append(upper, at, opener.size() - 1);
        if (const std::size_t w = window.find(opener); w < lookback) {
            start = head.size() - lookback + w;
        } else if (const std::size_t found = upper.find(opener, at); found != std::string::npos) {
            start = head.size() + (found - at);
        }
        if (start == std::string::npos) break;

        // The run begins past head, in the query as given.
        const std::size_t runStart = at + (start + opener.size() - head.size());
        std::size_t runEnd = upper.find(' ', runStart);
        if (runEnd == std::string::npos) runEnd = upper.size();
        bool closed = false;
        std::string value =
            conditionValue(std::string_view(upper).substr(runStart, runEnd - runStart), closed);
        std::size_t removeEnd = runEnd;
        if (closed && removeEnd < query.size()) ++removeEnd;
        if (start < head.size()) {
            head.resize(start);
        } else {
            head.append(query, at, start - head.size());
        }
        at = removeEnd;
        if (value.empty()) break;
        take(std::move(value));
    }
    if (at == 0) return;  // nothing removed
    head.append(query, at);
    query = std::move(head);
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
    bool closed = false;
    std::string value =
        conditionValue(std::string_view(upper).substr(runStart, runEnd - runStart), closed);
    std::size_t removeEnd = runEnd;
    if (closed && removeEnd < query.size()) ++removeEnd;
    query.erase(start, removeEnd - start);
    return value;
}

TQueryConditions ExtractConditions(std::string& query) {
    TQueryConditions c;
    extractEach(query, kExtensionKey,
                [&c](const std::string& v) { c.extensions += "." + v + "|"; });
    extractEach(query, kFileSizeKey, [&c](const std::string& v) { c.sizes += v + "|"; });
    extractEach(query, kFileDateKey, [&c](const std::string& v) { c.dates += v + "|"; });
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
