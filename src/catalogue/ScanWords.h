#pragma once
// The keywords of names and texts, cut the way the search engine cuts a query, so
// that a word a user sees in a file name or a file is found by typing it.
//
// A query is split at blanks and control bytes, at ",", "/", "\", ":" and "@", and
// at every "." that does not follow a digit; "*" is deleted. Such a piece is a
// query word. "file1.txt" and "3.11" stay one query word, "readme.txt" gives
// "readme" and "txt". A query word's parts are the runs of ASCII letters, digits
// and non-ASCII bytes (UTF-8 punctuation and spaces excepted) inside it, so that
// "report" finds "my-report_v2.doc" too. Bytes of other encodings are word bytes,
// so names that are not UTF-8 keep their bytes. Case is kept: the engine folds
// case when it compares. A word with accents (text/Utf8Accents.h) is also a
// keyword without them, so "cafe" finds "café" while "café" finds only itself.
//
// An e-mail address with a known top-level domain (a query holding one keeps its
// dots and "@") is a word of its own. Other words are not cut a second time the
// way such a query cuts them: "notes.txt" typed beside an address is not found.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A query word longer than this can never match: the engine's keyword key (the
// word between the record bytes) is at most 256 bytes.
inline constexpr std::size_t kMaxSearchableWordBytes = 253;
// Shorter query words are not looked up.
inline constexpr std::size_t kMinSearchableWordBytes = 2;

// The keywords of a file or directory name: each query word of it, as typed, and
// each part of one, when 2 to 253 bytes long (what the engine can look up), plus
// the e-mail addresses in it, each followed by its accent-free spelling where it
// has accents. Each once, in order of appearance.
std::vector<std::string> NameWords(std::string_view name);

struct TContentWordLimits {
    std::size_t minBytes = 3;
    std::size_t maxBytes = 15;
};

// Receives content words.
class TContentWordSink {
  public:
    // `word` is valid during the call only; `position` counts parts: 0, 1, 2, ...
    virtual void Word(std::string_view word, std::size_t position) = 0;

  protected:
    ~TContentWordSink() = default;
};

// Hands the content words of a text to `sink`, in order, repeats included:
// - every part of minBytes or more, cut to maxBytes (at a UTF-8 character
//   boundary where the part is UTF-8), so that the first maxBytes of a longer
//   word find it by prefix;
// - every query word made of several parts ("e-mail", "file1.txt", "3.11",
//   "don't"), without the punctuation around it, when minBytes to maxBytes long,
//   at the position of its first part, after its parts;
// - every e-mail address (at most 100 bytes), at the position of its first part,
//   after the parts before its "@";
// - after each word or part that has accents, its accent-free spelling, cut to
//   maxBytes itself, at the same position.
// In a text "*" separates parts and query words. Nothing is stored: memory does
// not grow with the text.
void ContentWords(std::string_view text, TContentWordLimits limits, TContentWordSink& sink);

// The longest prefix of `text` of at most `limit` bytes that does not end inside
// a UTF-8 sequence; bytes of other encodings are cut at `limit`.
std::string_view Utf8SafePrefix(std::string_view text, std::size_t limit);

// The text of an HTML or XML document as words see it: tags, comments,
// processing instructions, the insides of script and style elements and
// character references (&amp; &#233;) become blanks, so that markup is never
// indexed as words. A "<" that no letter, "/", "!" or "?" follows is text. The
// result is never longer than the input.
std::string MarkupToWordText(std::string_view markup);
