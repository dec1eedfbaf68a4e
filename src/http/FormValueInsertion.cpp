#include "http/FormValueInsertion.h"

#include <algorithm>

#include "search/PageText.h"

namespace {

// One byte past the end of the first occurrence of `name` (past the closing
// quote of name="querytext"), or the end of the text when the name ends it.
void insertAfterName(std::string& text, std::string_view name, std::string_view insertion) {
    const std::size_t found = text.find(name);
    if (found == std::string::npos) return;
    text.insert(std::min(found + name.size() + 1, text.size()), insertion);
}

void insertAfterName(TFillText& page, std::string_view name, std::string_view insertion) {
    const std::size_t found = page.Find(name);
    if (found == std::string::npos) return;
    page.Insert(std::min(found + name.size() + 1, page.Size()), insertion);
}

std::string valueAttribute(std::string_view value) {
    return " value=\"" + HtmlEscape(value) + "\" ";
}

template <typename Text>
void insertFormValues(Text& text, const TSearchForm& form) {
    if (!form.querytext.empty()) insertAfterName(text, "querytext", valueAttribute(form.querytext));
    if (!form.extension.empty()) insertAfterName(text, "extension", valueAttribute(form.extension));
    constexpr std::string_view kChecked = " checked ";
    if (form.casesensitive) insertAfterName(text, "casesensitive", kChecked);
    if (form.searchdir) insertAfterName(text, "searchdir", kChecked);
    if (form.searchfilename) insertAfterName(text, "searchfilename", kChecked);
    if (form.searchfilecontent) insertAfterName(text, "searchfilecontent", kChecked);
}

}  // namespace

void InsertFormValues(std::string& text, const TSearchForm& form) {
    insertFormValues(text, form);
}

void InsertFormValues(TFillText& page, const TSearchForm& form) {
    insertFormValues(page, form);
}
