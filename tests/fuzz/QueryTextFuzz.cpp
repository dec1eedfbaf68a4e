// Arbitrary query texts through the whole query preparation: condition
// extraction with each key, the dot and separator rules, the word cutter until
// the end, and the e-mail detection. Every loop must end, every piece taken out
// must shrink the query, and no word may hold a space.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/AsciiCase.h"
#include "query/EmailAddress.h"
#include "query/PreparedQuery.h"
#include "query/QueryConditions.h"
#include "query/QueryWords.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void extractAll(std::string& query, std::string_view key, TLocalDateTime fileDate) {
    for (;;) {
        const std::size_t before = query.size();
        const std::string value = ExtractCondition(query, key);
        check(query.size() <= before);
        check(value.find(' ') == std::string::npos);
        check(value == AsciiUpperCase(value));
        if (value.empty()) return;
        check(query.size() < before);
        SizeConditionPasses(value, before);
        DateConditionPasses(value, fileDate);
        ExtensionConditionsPass("." + value + "|", query);
    }
}

void cutWords(std::string_view words) {
    for (;;) {
        const std::size_t before = words.size();
        const TQueryWord w = NextQueryWord(words);
        check(w.op == qoAnd || w.op == qoOr || w.op == qoNot);
        check(w.word.find(' ') == std::string::npos);
        check(w.word.size() <= before);
        if (w.word.empty() && words.empty()) return;
        check(words.size() < before);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool hasEmail = ContainsEmailAddress(text);
    const TLocalDateTime fileDate{2000, 1, 1, 0, 0, 0};

    std::string query(text);
    extractAll(query, kExtensionKey, fileDate);
    extractAll(query, kFileSizeKey, fileDate);
    extractAll(query, kFileDateKey, fileDate);

    for (const bool email : {hasEmail, !hasEmail}) {
        std::string q = ProtectNumberDots(query, email);
        ReplaceQuerySeparators(q, email);
        check(q.find('*') == std::string::npos);
        if (!email) check(q.find('@') == std::string::npos);
        cutWords(TrimQuery(q));
        cutWords(text);
    }

    const TPreparedQuery p = PrepareQuery(text, hasEmail);
    check(p.words == TrimQuery(p.words));
    cutWords(p.words);
    cutWords(ExtensionOnlyQuery(text, hasEmail));
    SizeConditionsPass(p.conditions.sizes, size);
    DateConditionsPass(p.conditions.dates, fileDate);
    ExtensionConditionsPass(p.conditions.extensions, text);
    return 0;
}
