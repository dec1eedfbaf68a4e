/*
 * Cuts a prepared query into words: NextQueryWord skips runs of spaces, takes a space-ended
 * operator token as the operator of the next word, and peels at most one "+" and one "-" off the
 * word itself. The other functions edit the whole text beforehand.
 */
#include "query/QueryWords.h"

#include "text/AsciiCase.h"
#include "text/StringEdit.h"
#include "text/Trim.h"

namespace {

// The operator an operator token stands for; false for any other token.
bool operatorToken(std::string_view token, TQueryOperator& op) {
    const std::string upper = AsciiUpperCase(token);
    if (upper == "OR") {
        op = qoOr;
    } else if (upper == "AND" || upper == "+") {
        op = qoAnd;
    } else if (upper == "NOT" || upper == "-") {
        op = qoNot;
    } else {
        return false;
    }
    return true;
}

}  // namespace

TQueryWord NextQueryWord(std::string_view& query) {
    TQueryWord result;
    for (;;) {
        const std::size_t start = query.find_first_not_of(' ');
        if (start == std::string_view::npos) {
            query = {};
            return result;
        }
        query.remove_prefix(start);
        const std::size_t space = query.find(' ');
        const std::string_view token = query.substr(0, space);
        query.remove_prefix(token.size());
        // An operator as the last token is read as a word: "x OR" gives "x", then "OR".
        if (space != std::string_view::npos && operatorToken(token, result.op)) continue;

        std::string_view word = token;
        if (word.size() >= 2 && word.front() == '+') {
            word.remove_prefix(1);
            result.op = qoAnd;
        }
        // The "+" check comes first: "+-x" gives "x" with qoNot, while "-+x" gives "+x" with
        // qoNot.
        if (word.size() >= 2 && word.front() == '-') {
            word.remove_prefix(1);
            result.op = qoNot;
        }
        // Control bytes are trimmed too, so a token of control bytes alone yields an empty word,
        // as at the query's end.
        result.word = TrimQuery(word);
        return result;
    }
}

void ReplaceQuerySeparators(std::string& query, bool queryHasEmail) {
    ReplaceAllExact(query, ",", " ");
    if (!queryHasEmail) ReplaceAllExact(query, "@", " ");
    ReplaceAllExact(query, "/", " ");
    ReplaceAllExact(query, "\\", " ");
    // "*" is dropped rather than spaced, so "te*st" stays one word, "test".
    ReplaceAllExact(query, "*", "");
    ReplaceAllExact(query, ":", " ");
}

std::string TrimQuery(std::string_view query) {
    return std::string(Trim(query, IsBlankOrControl));
}

std::string ExtensionOnlyQuery(std::string_view extensionList, bool queryHasEmail) {
    std::string q(extensionList);
    ReplaceAllExact(q, "|", " ");
    if (!queryHasEmail) ReplaceAllExact(q, ".", " ");
    ReplaceAllExact(q, "*", "");
    return TrimQuery(q);
}
