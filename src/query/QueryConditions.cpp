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

struct TConditionRun {
    std::string value;
    std::size_t removeEnd;  // the removal of the condition ends here
};

// The condition whose run starts at `runStart` of `upper` (the query
// upper-cased): up to the next space; the byte after a run that ends with "]"
// goes with it.
TConditionRun conditionRun(std::string_view upper, std::size_t runStart) {
    std::size_t runEnd = upper.find(' ', runStart);
    if (runEnd == std::string_view::npos) runEnd = upper.size();
    bool closed = false;
    TConditionRun run{conditionValue(upper.substr(runStart, runEnd - runStart), closed), runEnd};
    if (closed && run.removeEnd < upper.size()) ++run.removeEnd;
    return run;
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
        TConditionRun run = conditionRun(upper, at + (start + opener.size() - head.size()));
        if (start < head.size()) {
            head.resize(start);
        } else {
            head.append(query, at, start - head.size());
        }
        at = run.removeEnd;
        if (run.value.empty()) break;
        take(std::move(run.value));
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

    TConditionRun run = conditionRun(upper, start + opener.size());
    query.erase(start, run.removeEnd - start);
    return std::move(run.value);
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
