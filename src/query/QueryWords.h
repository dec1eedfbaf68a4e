#pragma once
// Cutting a prepared query into search words and the operators that join them.
// Words are separated by spaces only; "OR", "AND", "+", "NOT" and "-" followed
// by a space are operators for the next word, the last one before a word wins.

#include <string>
#include <string_view>

enum TQueryOperator { qoAnd, qoOr, qoNot };

struct TQueryWord {
    std::string word;  // empty when the query is used up
    TQueryOperator op = qoAnd;
};

// Takes the next word off the front of `query`, which is left viewing the rest.
// A word of two or more bytes starting with "+" loses it (qoAnd); one that then
// still has two or more bytes and starts with "-" loses that too (qoNot).
TQueryWord NextQueryWord(std::string_view& query);

// "," and ":" become spaces, as do "/" and "\" and, without an e-mail address in
// the query, "@"; every "*" goes.
void ReplaceQuerySeparators(std::string& query, bool queryHasEmail);

// Drops leading and trailing spaces and control bytes.
std::string TrimQuery(std::string_view query);

// The query that searches for the extension names themselves: the extension
// list's items as words (".TXT|.DOC|" gives "TXT DOC"; with an e-mail address in
// the query the dots stay).
std::string ExtensionOnlyQuery(std::string_view extensionList, bool queryHasEmail);
