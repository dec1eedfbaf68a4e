/*
 * Turns a search query into a TSearchForm in two passes. ParseSearchForm tests the first 20 fields
 * for substrings of the form's names, decoding values with DecodeFormValue and reading numbers
 * with FormInteger. ParseChoiceFields then walks every field again, matching exact names for
 * catalogue, sort and count. Because the tests match substrings in a fixed order, one field can
 * set several members.
 */
#include "http/FormDecoding.h"

#include <algorithm>

#include "text/AsciiCase.h"
#include "text/LegacyInteger.h"

namespace {

// Gives the value 0 to 15 of a hexadecimal digit, e.g. 'b' gives 11, or -1 for any other byte.
int hexDigit(char c) {
    if (AsciiIsDigit(c)) return c - '0';
    const char upper = AsciiToUpper(c);
    if (upper >= 'A' && upper <= 'F') return upper - 'A' + 10;
    return -1;
}

bool contains(std::string_view text, std::string_view word) {
    return text.find(word) != std::string_view::npos;
}

bool isChecked(std::string_view value) {
    return AsciiUpperCase(value) == "CHECKED";
}

}  // namespace

std::array<std::string_view, kSearchFormFields> SplitFormFields(std::string_view query) {
    std::array<std::string_view, kSearchFormFields> fields{};
    // The appended '&' ends the last field; it is never part of one.
    std::size_t start = 0;
    // The loop stops once start passes the end, leaving later fields empty. For example, "a&b"
    // fills fields 1 and 2, and the other 18 stay empty views.
    for (std::size_t k = 0; k < kSearchFormFields && start <= query.size(); ++k) {
        std::size_t end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        std::size_t from = start;
        // With query "&x", field 2 runs from offset 0 and so is "&x", not "x".
        if (k == 1 && !query.empty() && query.front() == '&') from = 0;
        fields[k] = query.substr(from, end - from);
        start = end + 1;
    }
    return fields;
}

std::string_view FormFieldValue(std::string_view field) {
    const std::size_t equals = field.find('=');
    return equals == std::string_view::npos ? field : field.substr(equals + 1);
}

std::string DecodeFormValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < value.size() && hexDigit(value[i + 1]) >= 0 &&
                   hexDigit(value[i + 2]) >= 0) {
            // The bound i + 2 < size makes sure both digits exist. "%4" stays "%4", while "%41"
            // gives "A" and skips the two digits.
            out += static_cast<char>(hexDigit(value[i + 1]) * 16 + hexDigit(value[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::int32_t FormInteger(std::string_view text) {
    return ParseLegacyInteger<std::int32_t>(text, LegacySyntax::kForm).value_or(0);
}

TSearchForm ParseSearchForm(std::string_view query, bool isPost) {
    TSearchForm form;
    bool lookInGiven = false;
    for (const std::string_view field : SplitFormFields(query)) {
        if (field.empty()) continue;
        // A copy, because each matching test replaces text with the value it read. For example,
        // "querytext=startitem" sets querytext to "startitem", and the startitem test then hits
        // that value too.
        std::string text(field);
        if (contains(text, "querytext")) {
            text = DecodeFormValue(FormFieldValue(text));
            form.querytext = text;
        }
        if (contains(text, "startitem")) {
            text = std::string(FormFieldValue(text));
            form.startitem = FormInteger(text);
        }
        // This runs inside the loop, so a POST resets startitem after every field, including a
        // field that set it.
        if (isPost) form.startitem = 0;
        if (contains(text, "extension")) {
            text = DecodeFormValue(FormFieldValue(text));
            form.extension = text;
        }
        // Returns whether the name matched, so that only the three look-in boxes feed lookInGiven.
        const auto checkbox = [&text](std::string_view name, bool& flag) {
            if (!contains(text, name)) return false;
            text = DecodeFormValue(FormFieldValue(text));
            flag = isChecked(text);
            return true;
        };
        checkbox("casesensitive", form.casesensitive);
        // A look-in field counts as given even when its value is not CHECKED. So "searchdir=off"
        // alone leaves all three boxes off.
        lookInGiven |= checkbox("searchdir", form.searchdir);
        lookInGiven |= checkbox("searchfilename", form.searchfilename);
        lookInGiven |= checkbox("searchfilecontent", form.searchfilecontent);
    }
    // A browser sends no field for an unchecked box, so a form with all three
    // "look in" boxes unchecked, like a bookmarked link without them, would find
    // nothing: it looks everywhere instead, as the start page's defaults do.
    if (!lookInGiven) form.searchdir = form.searchfilename = form.searchfilecontent = true;
    ParseChoiceFields(query, form);
    return form;
}

void ParseChoiceFields(std::string_view query, TSearchForm& form) {
    std::size_t start = 0;
    // start <= size lets a trailing '&' yield one last empty field, which has no '=' and is
    // skipped.
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        const std::string_view field = query.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = field.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view name = field.substr(0, equals);
        // Only the text after the last '?' is the name, so the first field of
        // "/search?catalogue=x" still counts as catalogue.
        if (const std::size_t question = name.rfind('?'); question != std::string_view::npos) {
            name.remove_prefix(question + 1);
        }
        const std::string_view value = field.substr(equals + 1);
        if (name == "catalogue") {
            if (form.catalogue.size() >= kMaxChosenCatalogues) continue;
            std::string decoded = DecodeFormValue(value);
            if (decoded.empty() || std::find(form.catalogue.begin(), form.catalogue.end(),
                                             decoded) != form.catalogue.end()) {
                continue;
            }
            form.catalogue.push_back(std::move(decoded));
        } else if (name == "sort") {
            form.sort = ParseHitSort(DecodeFormValue(value));
        } else if (name == "count") {
            // A negative count becomes 0: "-5" gives 0, while "12" gives 12.
            form.count = std::max<std::int32_t>(FormInteger(DecodeFormValue(value)), 0);
        }
    }
}

TSearchForm ParseSearchForm(const TRoute& route) {
    // Only a page Search sent by POST is read as a POST; GET searches and SearchApi routes keep
    // their startitem.
    return ParseSearchForm(route.target,
                           route.kind == TRouteKind::Search && route.method == THttpMethod::Post);
}
