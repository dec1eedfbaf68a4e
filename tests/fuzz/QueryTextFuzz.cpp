// Arbitrary query texts through the whole query preparation: condition
// extraction with each key (taking all in one pass must equal taking them one
// by one), the dot and separator rules, the word cutter until
// the end, and the e-mail detection. Every loop must end, every piece taken out
// must shrink the query, and no word may hold a space. The words also go through
// the UTF-8 case and accent helpers: on ASCII they must match exactly where the
// ASCII-folding search matches, and folding and accent removal are stable.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../text/NaiveTextFind.h"
#include "query/EmailAddress.h"
#include "query/FileConditions.h"
#include "query/PreparedQuery.h"
#include "query/QueryConditions.h"
#include "query/QueryWords.h"
#include "text/AsciiCase.h"
#include "text/Utf8Accents.h"
#include "text/Utf8Case.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// The conditions of `key` taken one by one, as a list (QueryConditions.h).
std::string extractAll(std::string& query, std::string_view key, TLocalDateTime fileDate) {
    std::string list;
    for (;;) {
        const std::size_t before = query.size();
        const std::string value = ExtractCondition(query, key);
        check(query.size() <= before);
        check(value.find(' ') == std::string::npos);
        check(value == AsciiUpperCase(value));
        if (value.empty()) return list;
        list += (key == kExtensionKey ? "." : "") + value + "|";
        check(query.size() < before);
        const TFileConditions conditions({"." + value + "|", value + "|", value + "|"});
        conditions.SizePasses(static_cast<std::int64_t>(before));
        conditions.DatePasses(fileDate);
        conditions.ExtensionPasses(query);
    }
}

bool isAscii(std::string_view s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// A word searched, ignoring case, in the whole text it came from.
void matchWord(std::string_view text, std::string_view word) {
    if (word.empty() || word.size() > 64) return;
    std::size_t length = 0;
    const std::size_t at = Utf8FoldFind(text, word, 0, true, length);
    if (at != std::string_view::npos) check(length <= text.size() - at);
    if (isAscii(text) && isAscii(word)) {
        const int want = NaiveFindText(text, word, -1);
        check(at == std::string_view::npos ? want == 0 : want == static_cast<int>(at) + 1);
        if (want != 0) check(length == word.size());
    }
    const std::string folded = Utf8FoldCase(word);
    check(Utf8FoldCase(folded) == folded);
    check(Utf8FoldMatch(folded, 0, word, false) == folded.size());
    const std::string plain = AccentFree(word);
    check(plain.size() <= word.size());
    check(!HasAccents(plain));
    check(AccentFreeMatch(word, 0, plain, false) == word.size());
    const std::size_t covered = AccentFreeMatch(text, 0, plain, true);
    check(covered == kNoFoldMatch || covered <= text.size());
    check(Utf8CharPrefix(word, word.size() / 2).size() <= word.size() / 2);
}

void cutWords(std::string_view words, std::string_view text = {}) {
    for (;;) {
        const std::size_t before = words.size();
        const TQueryWord w = NextQueryWord(words);
        matchWord(text, w.word);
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
    const std::string extensions = extractAll(query, kExtensionKey, fileDate);
    const std::string sizes = extractAll(query, kFileSizeKey, fileDate);
    const std::string dates = extractAll(query, kFileDateKey, fileDate);
    std::string onePass(text);
    const TQueryConditions lists = ExtractConditions(onePass);
    check(onePass == query && lists.extensions == extensions && lists.sizes == sizes &&
          lists.dates == dates);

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
    cutWords(p.words, text.substr(0, 4096));
    cutWords(ExtensionOnlyQuery(text, hasEmail));
    p.fileConditions.SizePasses(size);
    p.fileConditions.DatePasses(fileDate);
    p.fileConditions.ExtensionPasses(text);
    return 0;
}
