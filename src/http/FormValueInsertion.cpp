#include "http/FormValueInsertion.h"

#include <algorithm>

#include "search/PageText.h"

namespace {

void insertAfterName(std::string& text, std::string_view name, std::string_view insertion) {
    const std::size_t found = text.find(name);
    if (found == std::string::npos) return;
    const std::size_t at = std::min(found + name.size() + 1, text.size());
    text.insert(at, insertion);
}

std::string valueAttribute(std::string_view value) {
    return " value=\"" + HtmlEscape(value) + "\" ";
}

}  // namespace

void InsertFormValues(std::string& text, const TSearchForm& form) {
    if (!form.querytext.empty()) insertAfterName(text, "querytext", valueAttribute(form.querytext));
    if (!form.extension.empty()) insertAfterName(text, "extension", valueAttribute(form.extension));
    constexpr std::string_view kChecked = " checked ";
    if (form.casesensitive) insertAfterName(text, "casesensitive", kChecked);
    if (form.searchdir) insertAfterName(text, "searchdir", kChecked);
    if (form.searchfilename) insertAfterName(text, "searchfilename", kChecked);
    if (form.searchfilecontent) insertAfterName(text, "searchfilecontent", kChecked);
}
