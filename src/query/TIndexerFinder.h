#pragma once
// The search engine: evaluates one query over every index directory under an
// index root and collects one typed hit (query/SearchHit.h) per matching file or
// directory, in the order of their hit lines: by rank first, then by path.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "indexfiles/IndexInfo.h"
#include "indexfiles/IndexSnapshot.h"
#include "indexfiles/TDoubleIndexer.h"
#include "indexfiles/TSimpleIndexer.h"
#include "indexfiles/TSimpleIndexerKeyWords.h"
#include "query/CandidateList.h"
#include "query/IndexCache.h"
#include "query/IndexOutcome.h"
#include "query/PreparedQuery.h"
#include "query/SearchOptions.h"

class TOutcomeMerger;
class TSearchHelpers;

class TIndexerFinder {
  public:
    explicit TIndexerFinder(TSearchOptions options = {});

    // Searches every non-hidden subdirectory of the index root (only those named
    // in onlyIndexes when it is not empty), then cuts the hits to hitLimit. The
    // result is that of searching them one after the other in name order, also
    // when they are searched by several threads (TSearchOptions::threads). A
    // failure inside one index ends that index only, and is reported through
    // ReportProblem (ProblemLog.h); Search itself never throws for index data.
    TSearchResult Search(std::string_view query);

    // One index, by hand: OpenIndex, ResetReaders, then SearchIndex, which adds
    // the hits of the open index to `hits`.
    //
    // OpenIndex opens the index directory `dir` (ending with '/') as one snapshot
    // (indexfiles/IndexSnapshot.h) with the files every search reads (the others
    // are opened from it when needed), points the three readers at it and reads
    // its INDEX.IDX (defaults when missing).
    // Throws EInOutError when the directory cannot be opened or INDEX.IDX exists
    // but cannot be read.
    void OpenIndex(const std::string& dir, int keyWidth);
    // Drops the readers' blocks and loads their block tables afresh.
    void ResetReaders();
    void SearchIndex(const TPreparedQuery& query, THitList& hits);

  private:
    struct TListedIndex {
        std::string name;
        bool searched = true;  // false: left out by onlyIndexes
    };

    // The listed index directories from `next` on, before `until`, searched by
    // this thread; `next` ends past the last one joined.
    void searchAlone(const std::vector<TListedIndex>& listed, const TPreparedQuery& query,
                     TOutcomeMerger& merger, std::size_t& next, std::size_t until);
    // The same for all the rest, searched by this thread and `helpers` more.
    // `expected`: the indexes the search is expected to need before its list is
    // full (all those left when nothing says otherwise).
    void searchInParallel(const std::vector<TListedIndex>& listed, std::size_t& next,
                          std::size_t expected, const TPreparedQuery& query, TOutcomeMerger& merger,
                          TSearchHelpers& helpers);
    // Opens and searches the listed index directory `name`, with room for
    // `room` + 1 hits (none when negative).
    // `lookup`: what the index cache told of it already, when it did.
    TIndexOutcome searchListed(const std::string& name, const TPreparedQuery& query,
                               std::int64_t room, const TIndexCache::TLookup* lookup = nullptr);
    // The open index's hits, at most `room` + 1, into `outcome`, and its candidates.
    void collectHits(const TPreparedQuery& query, std::int64_t room, TIndexOutcome& outcome);
    // The source of the open index's hits, without its number.
    THitSource openSource() const;
    // The candidates of one query word, passed through the kind filter. A word
    // longer than the index's MaxWordLen is looked up by its first MaxWordLen
    // bytes (whole UTF-8 characters) as a beginning: the catalogue cut its
    // keywords there. Ignoring case, letters of valid UTF-8 match in either case
    // (text/Utf8Case.h).
    TCandidateList lookupWord(const std::string& word);
    TCandidateList lookupWordTotal(const std::string& word);
    // Whether the control says stop, looked at every few steps and at the end of
    // an index (remembered in stopped_).
    bool stopNow(bool indexDone = false);
    // Numbers of the keywords that equal the word (begin with it when `prefix`;
    // contain it, for the Total one) ignoring the case of UTF-8 letters, which
    // the key searches of the keyword reader compare bytewise.
    std::vector<std::int32_t> foldedKeywordNumbers(std::string_view word, bool prefix);
    std::vector<std::int32_t> foldedKeywordNumbersTotal(std::string_view word);
    // The fan lists of the keyword numbers, appended until past CandidateLimit,
    // then passed through the kind filter.
    TCandidateList collectCandidates(const std::vector<std::int32_t>& numbers);
    // Loads the block tables of the document and fan lists; for an index from the
    // cache, first takes its directory as a snapshot and points those readers at it.
    void loadListTables();
    // Points the keyword reader at the directory `dir` as the cache holds it; the
    // other readers wait for loadListTables.
    void openCachedIndex(const std::string& dir, std::shared_ptr<const TCachedIndex> index);
    // Points the document and fan readers (and the keyword reader, unless
    // `keywords` is false) at the open index's snapshot.
    void pointReaders(bool keywords = true);
    // INDEX.IDX of the open index.
    const TIndexInfo& openInfo() const { return cached_ ? cached_->info : indexInfo_; }
    // Lets go of the open index's files.
    void closeIndex();

    TSearchOptions options_;
    int keyWidth_ = 3;
    TSimpleIndexerKeyWords keywordReader_;
    TSimpleIndexer documentReader_;
    TDoubleIndexer fanReader_;
    TIndexInfo indexInfo_;                        // read by OpenIndex
    std::shared_ptr<const TCachedIndex> cached_;  // the open index, when from the cache
    std::string cachedDir_;                       // and its path, ending with '/'
    std::string indexDirName_;                    // of the open index
    bool stopped_ = false;
    TCandidateRandom random_;
    std::string shortDateFormat_;
    std::string longTimeFormat_;
    bool listTablesLoaded_ = false;
    int stepsSinceCheck_ = 0;
    // Of the open index; for one from the cache, made by loadListTables.
    std::shared_ptr<TIndexSnapshot> snapshot_;
};
