#include "http/FormValueInsertion.h"

#include <algorithm>

#include "search/PageText.h"

namespace {

// One byte past the end of the first occurrence of `name` (past the closing
// quote of name="querytext"), or the end of the text when the name ends it.
void insertAfterName(TFillText& page, std::string_view name, std::string_view insertion) {
    const std::size_t found = page.Find(name);
    if (found == std::string::npos) return;
    page.Insert(std::min(found + name.size() + 1, page.Size()), insertion);
}

std::string valueAttribute(std::string_view value) {
    return " value=\"" + HtmlEscape(value) + "\" ";
}

// The option of the chosen order, after the first name="sort": ` selected` goes
// right after its value's closing quote.
void selectSortOption(TFillText& page, THitSort sort) {
    const std::size_t select = page.Find("name=\"sort\"");
    if (select == std::string::npos) return;
    const std::string value = "value=\"" + std::string(HitSortName(sort)) + "\"";
    const std::size_t option = page.Find(value, select);
    if (option == std::string::npos) return;
    page.Insert(option + value.size(), " selected");
}

}  // namespace

void InsertFormValues(TFillText& page, const TSearchForm& form) {
    if (!form.querytext.empty()) insertAfterName(page, "querytext", valueAttribute(form.querytext));
    if (!form.extension.empty()) insertAfterName(page, "extension", valueAttribute(form.extension));
    constexpr std::string_view kChecked = " checked ";
    if (form.casesensitive) insertAfterName(page, "casesensitive", kChecked);
    if (form.searchdir) insertAfterName(page, "searchdir", kChecked);
    if (form.searchfilename) insertAfterName(page, "searchfilename", kChecked);
    if (form.searchfilecontent) insertAfterName(page, "searchfilecontent", kChecked);
    if (form.sort != THitSort::Relevance) selectSortOption(page, form.sort);
}

void InsertFormValues(std::string& text, const TSearchForm& form) {
    TFillText page(std::move(text));
    InsertFormValues(page, form);
    text = page.Text();
}
