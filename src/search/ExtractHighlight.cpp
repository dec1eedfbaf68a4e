#include "search/ExtractHighlight.h"

#include <algorithm>

#include "query/EmailAddress.h"
#include "query/PreparedQuery.h"
#include "query/QueryWords.h"
#include "text/AsciiCase.h"
#include "text/Utf8Accents.h"
#include "text/Utf8Case.h"

namespace {

// Byte comparisons allowed to one extract's search, over all words: enough for
// any real query, small enough that thousands of "?" cannot stall a page.
constexpr std::size_t kCompareBudget = std::size_t{16} << 20;
// Shorter words are not looked up by the engine, so they matched nothing.
constexpr std::size_t kMinWordBytes = 2;
// The longest entity name taken as one ("&quot;", "&#39;", "&eacute;").
constexpr std::size_t kMaxEntityName = 8;

bool isWordByte(char c) {
    return AsciiIsLetter(c) || AsciiIsDigit(c) || static_cast<unsigned char>(c) >= 0x80;
}

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool isEntityNameByte(char c) {
    return AsciiIsLetter(c) || AsciiIsDigit(c) || c == '#';
}

// Which bytes of a prepared extract belong to an entity ("&lt;", "&#39;"): a
// mark there would split the entity.
class TEntityMap {
  public:
    explicit TEntityMap(std::string_view text) : inside_(text.size(), false) {
        for (std::size_t at = text.find('&'); at != std::string_view::npos;
             at = text.find('&', at + 1)) {
            std::size_t end = at + 1;
            while (end < text.size() && end - at - 1 < kMaxEntityName &&
                   isEntityNameByte(text[end])) {
                ++end;
            }
            if (end == at + 1 || end >= text.size() || text[end] != ';') continue;
            std::fill(inside_.begin() + static_cast<std::ptrdiff_t>(at),
                      inside_.begin() + static_cast<std::ptrdiff_t>(end + 1), true);
        }
    }

    bool Touches(std::size_t begin, std::size_t end) const {
        for (std::size_t i = begin; i < end; ++i) {
            if (inside_[i]) return true;
        }
        return false;
    }

  private:
    std::vector<bool> inside_;
};

// Whether `word` matches at `at`; adds the bytes compared to `compares`.
bool matchesAt(std::string_view text, std::size_t at, std::string_view word, bool fold,
               std::size_t& compares) {
    for (std::size_t k = 0; k < word.size(); ++k) {
        const char w = word[k];
        const char c = text[at + k];
        if (w == '?' || w == c) continue;
        if (!fold || AsciiToLower(w) != AsciiToLower(c)) {
            compares += k + 1;
            return false;
        }
    }
    compares += word.size();
    return true;
}

bool acceptable(std::string_view text, std::size_t begin, std::size_t end,
                const THighlightTerms& terms, const TEntityMap& entities) {
    const auto highByte = [&](std::size_t i) {
        return static_cast<unsigned char>(text[i]) >= 0x80;
    };
    if (begin > 0 && isContinuation(text[begin]) && highByte(begin - 1)) return false;
    if (end < text.size() && isContinuation(text[end]) && highByte(end - 1)) return false;
    if (!terms.mode.totalSearch && begin > 0 && isWordByte(text[begin - 1]) &&
        isWordByte(text[begin])) {
        return false;
    }
    if (!terms.mode.prefixMatch && end < text.size() && isWordByte(text[end]) &&
        isWordByte(text[end - 1])) {
        return false;
    }
    return !entities.Touches(begin, end);
}

}  // namespace

THighlightTerms HighlightTermsOf(std::string_view queryText, bool caseSensitive,
                                 TSearchLevel mode) {
    THighlightTerms terms;
    terms.caseSensitive = caseSensitive;
    terms.mode = mode;
    const TPreparedQuery prepared = PrepareQuery(queryText, ContainsEmailAddress(queryText));
    std::string_view rest = prepared.words;
    for (bool first = true;; first = false) {
        TQueryWord next = NextQueryWord(rest);
        if (next.word.empty()) break;
        // A word joined by NOT names what the hits lack.
        if (next.op == qoNot && !first) continue;
        // What is left of a malformed condition ("[FILE SIZE >1MB]" leaves ">1MB]",
        // "[EXTENSION txt doc]" leaves "doc]") is no word of a text.
        if (next.word.front() == '[' || next.word.back() == ']') continue;
        terms.words.push_back(std::move(next.word));
    }
    return terms;
}

std::vector<TTextSpan> HighlightSpans(std::string_view text, const THighlightTerms& terms) {
    std::vector<TTextSpan> spans;
    if (text.empty()) return spans;
    const TEntityMap entities(text);
    const bool fold = !terms.caseSensitive;
    const bool hasHighBytes = std::any_of(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    std::size_t compares = 0;
    for (const std::string& word : terms.words) {
        if (word.size() < kMinWordBytes) continue;
        // Letters beyond ASCII in either case: a match may differ in length.
        if (fold && HasCaseVariants(word)) {
            for (std::size_t at = 0; at < text.size() && compares <= kCompareBudget;) {
                const std::size_t covered = Utf8FoldMatch(text, at, word, true);
                compares += word.size();
                if (covered != kNoFoldMatch &&
                    acceptable(text, at, at + covered, terms, entities)) {
                    spans.push_back({at, at + covered});
                    at += covered;
                } else {
                    ++at;
                }
            }
            if (compares > kCompareBudget) break;
            continue;
        }
        if (word.size() > text.size()) continue;
        const std::size_t last = text.size() - word.size();
        for (std::size_t at = 0; at <= last;) {
            if (compares > kCompareBudget) break;
            const std::size_t end = at + word.size();
            if (matchesAt(text, at, word, fold, compares) &&
                acceptable(text, at, end, terms, entities)) {
                spans.push_back({at, end});
                at = end;
            } else {
                ++at;
            }
        }
        if (compares > kCompareBudget) break;
        // A word typed without accents also marks its accented spellings, which
        // the catalogue stored under it.
        if (!hasHighBytes || HasAccents(word)) continue;
        for (std::size_t at = 0; at < text.size() && compares <= kCompareBudget;) {
            const std::size_t covered = AccentFreeMatch(text, at, word, fold);
            compares += word.size();
            if (covered != kNoFoldMatch && acceptable(text, at, at + covered, terms, entities)) {
                spans.push_back({at, at + covered});
                at += covered;
            } else {
                ++at;
            }
        }
        if (compares > kCompareBudget) break;
    }
    std::sort(spans.begin(), spans.end(),
              [](const TTextSpan& a, const TTextSpan& b) { return a.begin < b.begin; });
    std::vector<TTextSpan> joined;
    for (const TTextSpan& s : spans) {
        if (!joined.empty() && s.begin < joined.back().end) {
            joined.back().end = std::max(joined.back().end, s.end);
        } else {
            joined.push_back(s);
        }
    }
    return joined;
}
