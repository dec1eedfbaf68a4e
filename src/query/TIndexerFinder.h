#pragma once
// The search engine: evaluates one query over every index directory under an
// index root and collects one TSearchHit line per matching file or directory.
//
// A TSearchHit line: a 5-digit rank key, then ten fields each ended by '|':
//   path | rank | date text | size | IndexName | document number + 1 |
//   index number + 1 | flag character | index directory name | MediumType |
// The key makes the list order hits by rank first, then by path.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "indexfiles/IndexInfo.h"
#include "indexfiles/IndexSnapshot.h"
#include "indexfiles/TDoubleIndexer.h"
#include "indexfiles/TSimpleIndexer.h"
#include "indexfiles/TSimpleIndexerKeyWords.h"
#include "query/CandidateList.h"
#include "query/HitIndexes.h"
#include "query/HitList.h"
#include "query/SearchControl.h"

class TIndexerFinder {
  public:
    TIndexerFinder() = default;

    // `root` ends with '/'; the engine always uses the key width 3.
    void SetIndexRoot(const std::string& root, int keyWidth);
    // Opens the index directory `dir` (ending with '/') as one snapshot
    // (indexfiles/IndexSnapshot.h) with every file a search reads, points the
    // three readers at them and reads its INDEX.IDX (defaults when missing).
    // Throws EInOutError when the directory cannot be opened or INDEX.IDX exists
    // but cannot be read.
    void OpenIndex(const std::string& dir, int keyWidth);
    // Drops the readers' blocks and loads their block tables afresh.
    void ResetReaders();

    // Searches every non-hidden subdirectory of IndexRoot (only those named in
    // OnlyIndexes when it is not empty), in name order, adding
    // hits to `hits` (which it never clears), then cuts `hits` to HitLimit lines.
    // A failure inside one index ends that index only, and is reported through
    // ReportProblem (ProblemLog.h); Search itself never throws for index data.
    void Search(const std::string& query, THitList& hits);
    // Evaluates the query against the open index.
    void SearchIndex(const std::string& query, THitList& hits);

    // The candidates of one query word, passed through the kind filter. A word
    // longer than the index's MaxWordLen is looked up by its first MaxWordLen
    // bytes (whole UTF-8 characters) as a beginning: the catalogue cut its
    // keywords there. Ignoring case, letters of valid UTF-8 match in either case
    // (text/Utf8Case.h).
    TCandidateList LookupWord(const std::string& word);
    TCandidateList LookupWordTotal(const std::string& word);
    TCandidateList FilterByKind(std::string_view list) const;

    // The index directories that produced the hits of the last Search, as that
    // search read them: what is read for a hit afterwards (its extract) must come
    // from there. Shared, so it may outlive the engine.
    std::shared_ptr<const THitIndexes> HitIndexes() const { return hitIndexes_; }

    std::string IndexRoot;
    int KeyWidth = 3;
    TSimpleIndexerKeyWords KeywordReader;
    TSimpleIndexer DocumentReader;
    TDoubleIndexer FanReader;
    TIndexInfo IndexInfo;
    int IndexNumber = 0;
    bool CaseSensitive = true;
    bool PrefixMatch = false;
    bool TotalSearch = false;
    bool FindFileNames = true;
    bool FindContent = true;
    bool FindDirectories = true;
    std::string IndexName;
    std::string IndexDirName;
    std::int64_t HitCount = 0;
    std::int64_t CandidateTotal = 0;
    bool QueryHasEmail = false;
    std::int64_t HitLimit = 1000;
    // Index directory names Search is limited to; empty: every one.
    std::vector<std::string> OnlyIndexes;
    // Looked at after each index and every few steps of work inside one (words,
    // keywords, candidate lists, documents). When it says stop, Search ends with
    // the hits found so far and sets Stopped; an index whose word lists were not
    // all combined adds no hit, so every hit kept matches the whole query.
    TSearchControl Control;
    bool Stopped = false;

  private:
    // Whether Control says stop, looked at every few steps and at the end of an
    // index (remembered in Stopped).
    bool stopNow(bool indexDone = false);
    // Numbers of the keywords that equal the word (begin with it when `prefix`;
    // contain it, for the Total one) ignoring the case of UTF-8 letters, which
    // the key searches of the keyword reader compare bytewise.
    std::vector<std::int32_t> foldedKeywordNumbers(std::string_view word, bool prefix);
    std::vector<std::int32_t> foldedKeywordNumbersTotal(std::string_view word);
    // The fan lists of the keyword numbers, appended until past CandidateLimit,
    // then passed through the kind filter.
    TCandidateList collectCandidates(const std::vector<std::int32_t>& numbers);
    void loadListTables();
    // Lets go of the open index's files.
    void closeIndex();

    TCandidateRandom random_;
    std::string shortDateFormat_;
    std::string longTimeFormat_;
    bool listTablesLoaded_ = false;
    int stepsSinceCheck_ = 0;
    std::shared_ptr<TIndexSnapshot> snapshot_;  // of the open index
    std::shared_ptr<THitIndexes> hitIndexes_ = std::make_shared<THitIndexes>();
};
