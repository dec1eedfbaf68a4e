/*
 * Splits a query on '&' into fields and keeps only the first `catalogue`, `path` and `start`
 * field, form-decoding each value, then checks a requested folder path against three refused
 * forms.
 */
#include "http/BrowseForm.h"

#include "http/FormDecoding.h"
#include "http/RequestRoute.h"
#include "text/LegacyInteger.h"

TBrowseForm ParseBrowseForm(std::string_view query) {
    TBrowseForm form;
    bool hasCatalogue = false;
    bool hasStart = false;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view field = query.substr(0, amp);
        // When no '&' is left, this drops the whole rest, so the last field ends the loop; with
        // "path=a&path=b" the path is "a" and the second field is skipped because hasPath is
        // already set.
        query.remove_prefix(amp == std::string_view::npos ? query.size() : amp + 1);
        const std::size_t eq = field.find('=');
        const std::string_view name = field.substr(0, eq);
        // A field without '=' has an empty value, so a bare "path" sets hasPath with an empty
        // path.
        const std::string_view value =
            eq == std::string_view::npos ? std::string_view() : field.substr(eq + 1);
        if (name == "catalogue" && !hasCatalogue) {
            hasCatalogue = true;
            form.catalogue = DecodeFormValue(value);
        } else if (name == "path" && !form.hasPath) {
            form.hasPath = true;
            form.path = DecodeFormValue(value);
        } else if (name == "start" && !hasStart) {
            hasStart = true;
            // Eighteen digits are at most 10^18 − 1, below the int64 maximum of about 9.2×10^18,
            // so the length test keeps the parse in range; a longer value, or one the parse
            // rejects, gives 0.
            const std::string decoded = DecodeFormValue(value);
            // 1 to 18 digits; anything else counts as 0.
            form.start =
                decoded.size() <= 18
                    ? ParseLegacyInteger<std::int64_t>(decoded, LegacySyntax::kDigits).value_or(0)
                    : 0;
        }
    }
    return form;
}

// The checks run in this order, and the first one that fails picks the sentence, so a long path
// holding a NUL is reported for the NUL.
std::string BrowsePathProblem(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) return "The folder path holds a NUL byte.";
    if (path.size() > kLongestBrowsePath) return "The folder path is too long.";
    if (HasParentSegment(path)) return "The folder path may not hold a \"..\" segment.";
    return {};
}
