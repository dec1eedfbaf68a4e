#pragma once
// Makes a sent page show the search form as the user filled it in: the submitted
// values go in right after the first occurrence of each field name.

#include <string>
#include <string_view>

#include "http/FormDecoding.h"
#include "search/FillText.h"

// Works on the whole response text (header block and page), in this order, each
// step on the text as the previous left it:
//   querytext (when not empty)  ->  ` value="<escaped querytext>" `
//   extension (when not empty)  ->  ` value="<escaped extension>" `
//   casesensitive, searchdir, searchfilename, searchfilecontent (when set)
//                               ->  ` checked `
// Each insertion goes one byte past the end of the first occurrence of the name
// (past the closing quote of name="querytext"), or at the end of the text when
// the name ends it. A name that does not occur inserts nothing.
void InsertFormValues(std::string& text, const TSearchForm& form);

// The same on a result page: only the template's own text is searched for the
// names, so a hit path, a query or a paging link holding one never receives a
// value, and no inserted value is searched by a later step.
void InsertFormValues(TFillText& page, const TSearchForm& form);
