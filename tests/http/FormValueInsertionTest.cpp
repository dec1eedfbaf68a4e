/*
 * Tests InsertFormValues, which rewrites a page in place so the search form shows the values of a
 * TSearchForm. For each field name it finds the first occurrence anywhere in the page and steps
 * past one closing quote if there is one. There it inserts a value attribute or a checked mark,
 * and for the sort select it marks the matching option selected. Values are HTML-escaped and empty
 * values insert nothing. Text inserted by one step is not searched again by later steps.
 */
#include "http/FormValueInsertion.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The second input named querytext keeps no value because only the first occurrence counts.
// Checkboxes set true in the form get " checked ", while searchdir, left unset here, stays
// untouched.
TEST(FormValueInsertion, InsertsAfterTheFirstOccurrenceOfEachName) {
    TSearchForm form;
    form.querytext = "test";
    form.extension = "doc";
    form.casesensitive = true;
    form.searchfilename = true;
    std::string page =
        "<input name=\"querytext\"><input name=\"extension\">"
        "<input type=checkbox name=\"casesensitive\"><input type=checkbox name=\"searchdir\">"
        "<input type=checkbox name=\"searchfilename\"><input name=\"querytext\">";
    // The page string is changed in place; the function returns nothing that the test uses.
    InsertFormValues(page, form);
    EXPECT_EQ(page,
              "<input name=\"querytext\" value=\"test\" ><input name=\"extension\" value=\"doc\" >"
              "<input type=checkbox name=\"casesensitive\" checked ><input type=checkbox "
              "name=\"searchdir\"><input type=checkbox name=\"searchfilename\" checked >"
              "<input name=\"querytext\">");
}

TEST(FormValueInsertion, Cases) {
    const struct {
        const char* page;
        const char* querytext;
        const char* out;
    } cases[] = {
        // The first occurrence counts, wherever it stands.
        {"<!-- querytext --><input name=\"querytext\">", "a",
         "<!-- querytext  value=\"a\" --><input name=\"querytext\">"},
        // The name at the very end, or one byte before it.
        {"querytext", "a", "querytext value=\"a\" "},
        {"querytext\"", "a", "querytext\" value=\"a\" "},
        {"no field", "a", "no field"},
        // Empty values insert nothing.
        {"name=\"querytext\">", "", "name=\"querytext\">"},
        // Hostile values stay inside the attribute.
        {"name=\"querytext\">", "\"><script>alert('x')</script>&",
         "name=\"querytext\" value=\"&quot;&gt;&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"
         "&amp;\" >"},
    };
    // Each row sets only querytext, so the other steps have nothing to insert.
    for (const auto& c : cases) {
        TSearchForm form;
        form.querytext = c.querytext;
        std::string page = c.page;
        InsertFormValues(page, form);
        EXPECT_EQ(page, c.out) << c.page;
    }
}

// The querytext step runs first and inserts the word "casesensitive" as a value. The checkbox step
// must still mark the input that carries that name, which means it does not find the inserted
// text.
TEST(FormValueInsertion, LaterStepsNeverSearchEarlierInsertions) {
    // The query text names the checkbox: the page's own name still takes the mark.
    TSearchForm form;
    form.querytext = "casesensitive";
    form.casesensitive = true;
    std::string page = "<input name=\"querytext\"><input name=\"casesensitive\">";
    InsertFormValues(page, form);
    EXPECT_EQ(page,
              "<input name=\"querytext\" value=\"casesensitive\" >"
              "<input name=\"casesensitive\" checked >");
}

// Relevance leaves the page as it was. The match is searched only after the sort select opens, so
// an earlier value="names" is skipped. A page without a select, or an order with no option in it
// (Newest), selects nothing.
TEST(FormValueInsertion, ChosenSortOptionIsSelected) {
    const std::string select =
        "<select name=\"sort\"><option value=\"relevance\">R</option>"
        "<option value=\"names\">N</option><option value=\"path\">P</option></select>";
    struct Case {
        std::string page;
        THitSort sort;
        std::string out;
    };
    const Case cases[] = {
        {select, THitSort::Relevance, select},
        {select, THitSort::Path,
         "<select name=\"sort\"><option value=\"relevance\">R</option>"
         "<option value=\"names\">N</option><option value=\"path\" selected>P</option></select>"},
        // Only an option after the select counts; an order the page lacks selects none.
        {"<a value=\"names\">" + select, THitSort::Names,
         "<a value=\"names\"><select name=\"sort\"><option value=\"relevance\">R</option>"
         "<option value=\"names\" selected>N</option><option value=\"path\">P</option></select>"},
        {"value=\"names\"", THitSort::Names, "value=\"names\""},
        {select, THitSort::Newest, select},
    };
    for (const auto& c : cases) {
        TSearchForm form;
        form.sort = c.sort;
        std::string page = c.page;
        InsertFormValues(page, form);
        EXPECT_EQ(page, c.out) << c.page;
    }
}

}  // namespace
