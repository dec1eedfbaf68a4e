#pragma once
// A query text taken apart once per search: its conditions and the words text
// that NextQueryWord then cuts up. Preparing the same text always gives
// the same result.

#include <string>
#include <string_view>

#include "query/FileConditions.h"
#include "query/QueryConditions.h"

struct TPreparedQuery {
    TQueryConditions conditions;     // as lists
    TFileConditions fileConditions;  // the same, parsed
    std::string words;
};

// Conditions out, number dots protected, separators replaced, trimmed. A query
// with no word left but extension conditions searches for the extension names.
// `queryHasEmail` is ContainsEmailAddress of the whole query text.
TPreparedQuery PrepareQuery(std::string_view queryText, bool queryHasEmail);
