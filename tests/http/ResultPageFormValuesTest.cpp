// The form values on a filled result page go into the template's own text only:
// a hit path, a query or a paging link that holds a field name never receives one.
#include <gtest/gtest.h>

#include <string>

#include "http/FormValueInsertion.h"
#include "indexfiles/DosDateTime.h"
#include "query/HitList.h"
#include "search/ResultPage.h"

TEST(ResultPageFormValues, OnlyTheTemplatesOwnFieldNamesTakeValues) {
    THitList hits;
    const THitSource* source = hits.AddSource({"disk1", "Disk", "CD", 0, "dd.mm.yyyy", "hh:nn:ss"});
    for (const char* path :
         {"C:\\a.txt", "C:\\querytext\\extension.txt", "C:\\x\\casesensitive.txt"})
        hits.Add({path, source, PackDosDateTime(2003, 4, 5, 0, 0, 0), 1, 0, kFileNameRank, 'F'});
    TResultPageInput input;
    input.queryText = "querytext extension";
    input.startItem = 1;
    input.displayCount = 2;
    input.pageUrl = [](std::int64_t start) {
        return "Result.html?querytext=a&extension=b&startitem=" + std::to_string(start);
    };
    // Rows and the paging link come before the form.
    TFillText page = FillResultPage(
                         "<p>QUERY_TEXT</p>BEGIN_PREV<a href=\"URL_PREV\">p</a>END_PREV"
                         "BEGIN_FILE<p>FILE_NAME_LONG</p>END_FILE"
                         "<form><input name=\"querytext\"><input name=\"extension\">"
                         "<input name=\"casesensitive\"></form>",
                         hits, input)
                         .text;
    TSearchForm form;
    form.querytext = "querytext extension";
    form.extension = "casesensitive";
    form.casesensitive = true;
    InsertFormValues(page, form);
    EXPECT_EQ(
        page.Text(),
        "<p>querytext extension</p><a href=\"Result.html?querytext=a&extension=b&startitem=-1\">"
        "p</a><p>C:\\querytext\\extension.txt</p><p>C:\\x\\casesensitive.txt</p><form><input "
        "name=\"querytext\" "
        "value=\"querytext extension\" ><input name=\"extension\" value=\"casesensitive\" >"
        "<input name=\"casesensitive\" checked ></form>");
}
