#pragma once
// Content extracts in result rows: fetched from the index directory's IDX_CON.IDX,
// turned into text that shows as plain text in the page, cut, and with the query
// words marked in bold.
//
// Markup safety: a prepared extract never holds '<', '>' or a quote (plain text
// has them as entities, HTML loses its tags), so catalogue data can neither open
// an element nor end an attribute; HighlightWords adds only <b> and </b>.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "indexfiles/TContentIndexer.h"
#include "query/HitIndexes.h"
#include "query/SearchHit.h"
#include "search/ExtractHighlight.h"

// The length used when MAX_CONTENT_LENGTH is 0.
inline constexpr std::int32_t kDefaultContentLength = 500;

// The raw extracts of the hits of one search: record `document` of IDX_CON.IDX
// in the index directory that the search which found the hit read (looked up by
// the hit's index directory name in the engine's THitIndexes), so that the
// extract comes from the same index as the hit even when a rescan has replaced
// the directory since. One content reader per index directory serves every hit
// of it, and a block it holds is not read again for the next record.
class THitExtracts {
  public:
    explicit THitExtracts(const THitIndexes& indexes) : indexes_(indexes) {}

    // Empty when there is none or anything fails; never throws.
    std::string Fetch(const TSearchHit& hit);

  private:
    const THitIndexes& indexes_;
    // By index directory name; null when it has no extracts to give.
    std::map<std::string, std::unique_ptr<TContentIndexer>, std::less<>> readers_;
};

// Entities first (&nbsp; &amp; &lt; &gt; &quot;, in this order, any letter case),
// then every tag dropped by depth counting: '<' opens, '>' closes, and text is kept
// only at depth 0 or below. A decoded "<" therefore opens a tag as a real one does.
std::string HtmlToText(std::string_view text);

// Prepares a raw extract and cuts it to `maxContentLength` bytes (0 counts as 500,
// a negative length gives ""). An HTML document (one holding "<HTML>" in any case)
// goes through HtmlToText and loses its runs of blank lines; any other text has
// each LF turned into a blank and '<', '>' into &lt;, &gt;. The cut counts the
// prepared text, so it may split an entity. After the cut, quotes become &quot;
// and &#39;, so the extract is safe inside an attribute too.
std::string PrepareExtract(std::string_view extract, std::int32_t maxContentLength);

// The same extract with its window around the first match of `terms` (the
// EXTRACT_CONTEXT setting): it starts at a word start shortly before that match,
// or earlier when the match lies near the end, and holds `maxContentLength` bytes
// of the prepared text, cut so that no entity or UTF-8 sequence is split; "… "
// stands before it and " …" after it where text was left out. Without a match,
// or when the whole text fits, the result is that of PrepareExtract.
std::string PrepareExtractAround(std::string_view extract, std::int32_t maxContentLength,
                                 const THighlightTerms& terms);

// Marks every match of `terms` (HighlightSpans) in a prepared extract with <b> and
// </b>. Marks never nest, split an entity or enclose one, so the result is the
// extract with only those tags added.
std::string HighlightWords(std::string_view extract, const THighlightTerms& terms);

// The same for a query text in the default modes: ASCII case folded, words
// matched at word starts (prefix search).
std::string HighlightWords(std::string_view extract, std::string_view queryText);
