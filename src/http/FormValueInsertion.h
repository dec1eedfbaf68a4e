#pragma once
// Makes a sent page show the search form as the user filled it in: the submitted
// values go in right after the first occurrence of each field name.

#include <string>
#include <string_view>

#include "http/FormDecoding.h"
#include "search/FillText.h"

// In this order:
//   querytext (when not empty)  ->  ` value="<escaped querytext>" `
//   extension (when not empty)  ->  ` value="<escaped extension>" `
//   casesensitive, searchdir, searchfilename, searchfilecontent (when set)
//                               ->  ` checked `
//   sort (when not relevance)   ->  ` selected` after the value="<sort>" that
//                                   first follows name="sort"
// Each insertion goes one byte past the end of the first occurrence of the name
// (past the closing quote of name="querytext"), or at the end of the text when
// the name ends it. A name that does not occur inserts nothing. Names are found
// in the page's own text only (search/FillText.h): in a result page never in a
// hit path, the query or a paging link, and never in a value inserted by an
// earlier step.
void InsertFormValues(TFillText& page, const TSearchForm& form);

// The same on a text that is all the page's own (a static page).
void InsertFormValues(std::string& text, const TSearchForm& form);
