/*
 * Prepares a query by taking its conditions out first: dot protection and separator replacement
 * would turn "[EXTENSION *.txt]" into "[EXTENSION  txt]", whose run ends at the first space and
 * gives an empty value.
 */
#include "query/PreparedQuery.h"

#include "query/QueryWords.h"

TPreparedQuery PrepareQuery(std::string_view queryText, bool queryHasEmail) {
    TPreparedQuery p;
    std::string query(queryText);
    p.conditions = ExtractConditions(query);
    p.fileConditions = TFileConditions(p.conditions);
    query = ProtectNumberDots(query, queryHasEmail);
    ReplaceQuerySeparators(query, queryHasEmail);
    p.words = TrimQuery(query);

    std::string_view rest = p.words;
    if (NextQueryWord(rest).word.empty() && !p.conditions.extensions.empty()) {
        p.words = ExtensionOnlyQuery(p.conditions.extensions, queryHasEmail);
    }
    return p;
}
