#include "query/TIndexerFinder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "indexfiles/DosDateTime.h"
#include "indexfiles/FileRead.h"
#include "indexfiles/IndexFileNames.h"
#include "query/EmailAddress.h"
#include "query/IndexDirectories.h"
#include "query/LocaleFormat.h"
#include "query/OutcomeMerger.h"
#include "query/QueryWords.h"
#include "query/SearchHelpers.h"
#include "text/Number6.h"
#include "text/Utf8Case.h"

namespace {

// Steps of work (a word, a keyword, a fan list, a document) between two looks at
// the search control; a step takes microseconds to milliseconds.
constexpr int kStepsPerStopCheck = 16;

// The fan index stores 4-byte keyword numbers whatever the key width.
constexpr int kFanReaderWidth = 4;

// A document record ends with a separator, the date and the size as 6-character
// numbers, and a flag byte; the path is everything before.
constexpr std::size_t kRecordTail = 14;
constexpr std::size_t kShortestRecord = 13;

class EInvalidDocumentDate : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The bytes a keyword lookup of `word` uses: its first maxWordLen bytes, cut
// before a UTF-8 character that would not fit, when it is longer. A cut that
// would leave less than a word the engine looks up keeps the word.
std::string_view lookupForm(std::string_view word, std::int32_t maxWordLen) {
    constexpr std::size_t kShortestCut = 2;
    if (maxWordLen < static_cast<std::int32_t>(kShortestCut) ||
        word.size() <= static_cast<std::size_t>(maxWordLen))
        return word;
    const std::string_view cut = Utf8CharPrefix(word, static_cast<std::size_t>(maxWordLen));
    return cut.size() >= kShortestCut ? cut : word;
}

// Opens of one index directory before a search takes what it found: a directory
// found incomplete that its path no longer names was swapped out by a rescan and
// is being removed, so the one now under the path is taken instead.
constexpr int kSnapshotAttempts = 3;

// The files every search of an index reads are opened at once; the document and
// fan lists only when a word was found (most indexes of a rare word's search
// never need them), and a search that finds one gone with its directory
// (swapped out and removed meanwhile) begins that index again.
std::shared_ptr<TIndexSnapshot> openSnapshot(const std::string& dir) {
    const std::string keywordTable = BlockTableName(kKeywordListFileName);
    for (int attempt = 1;; ++attempt) {
        auto snapshot = std::make_shared<TIndexSnapshot>(dir);
        snapshot->OpenFiles({kIndexInfoFileName, kKeywordListFileName, keywordTable});
        if (attempt == kSnapshotAttempts || !snapshot->Incomplete() || snapshot->IsCurrent())
            return snapshot;
    }
}

// Searches of one index begun again after its directory went away under them;
// only a rescan that swaps again and again within one search exhausts them.
constexpr int kIndexSearchAttempts = 8;

// Files of `snapshot` were missing because the directory was swapped out and
// removed after it was opened: what its search found (or failed to find) says
// nothing about the index now in its place.
bool swappedAway(const TIndexSnapshot& snapshot) {
    return snapshot.Incomplete() && !snapshot.IsCurrent();
}

// A directory that was listed but is gone now (removed or being renamed by a
// rescan) is not an unreadable index.
bool isGone(const std::string& dir) {
    struct stat st;
    return ::stat(dir.c_str(), &st) != 0 && errno == ENOENT;
}

TIndexProblem unreadable(const std::string& dir, const std::exception& e) {
    std::string why = e.what();
    // File errors name the file by its path; within the line its name is enough.
    for (std::size_t at; (at = why.find(dir)) != std::string::npos;) why.erase(at, dir.size());
    return {"Search: index " + dir, "Search: Can't read index " + dir + ": " + why};
}

// A substring lookup reads a keyword list of at most this size whole, at once.
constexpr std::int64_t kMostHeldKeywordList = std::int64_t{16} << 20;

// Indexes searched alone before a search decides whether helpers pay.
constexpr std::size_t kProbeIndexes = 2;
// Indexes each thread of a search has at least, counting only those the search
// can be expected to need before its list is full; fewer are searched alone.
constexpr std::size_t kIndexesPerThread = 8;
// Runs of indexes a parallel search may hold waiting for an earlier one, per thread.
constexpr std::size_t kWaitingPerThread = 4;
// A parallel search hands each thread runs of consecutive indexes: about this
// many runs per thread over the indexes it expects to need, and no run longer
// than kLongestRun.
constexpr std::size_t kRunsPerThread = 8;
constexpr std::size_t kLongestRun = 16;

}  // namespace

TIndexerFinder::TIndexerFinder(TSearchOptions options)
    : options_(std::move(options)),
      shortDateFormat_(ShortDateFormat()),
      longTimeFormat_(LongTimeFormat()) {}

namespace {

// The last name of the directory path `dir`.
std::string directoryName(const std::string& dir) {
    const std::size_t end = dir.find_last_not_of('/');
    if (end == std::string::npos) return {};
    const std::size_t slash = dir.rfind('/', end);
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return dir.substr(start, end - start + 1);
}

}  // namespace

void TIndexerFinder::OpenIndex(const std::string& dir, int keyWidth) {
    keyWidth_ = keyWidth;
    cached_.reset();
    indexDirName_ = directoryName(dir);
    snapshot_ = openSnapshot(dir);
    pointReaders();
    const TIndexFileOpen info = snapshot_->Open(kIndexInfoFileName);
    if (info.file) {
        ReadIndexInfo(info.file->Descriptor(), info.file->Name(), indexInfo_);
    } else if (info.error == ENOENT || info.error == ENOTDIR) {
        indexInfo_ = TIndexInfo{};
    } else {
        throw EInOutError(info.error, snapshot_->Path() + kIndexInfoFileName);
    }
}

void TIndexerFinder::openCachedIndex(const std::string& dir,
                                     std::shared_ptr<const TCachedIndex> index) {
    keyWidth_ = 3;
    indexDirName_ = directoryName(dir);
    cachedDir_ = dir;
    snapshot_.reset();
    cached_ = std::move(index);
    keywordReader_.Open(TIndexFileRef(cached_->keywordList), keyWidth_);
}

void TIndexerFinder::pointReaders(bool keywords) {
    if (keywords) keywordReader_.Open(TIndexFileRef(snapshot_, kKeywordListFileName), keyWidth_);
    documentReader_.Open(TIndexFileRef(snapshot_, kDocumentListFileName), keyWidth_);
    fanReader_.Open(TIndexFileRef(snapshot_, kFanIndexFileName), kFanReaderWidth);
}

void TIndexerFinder::closeIndex() {
    keywordReader_.Open(TIndexFileRef(), keyWidth_);
    documentReader_.Open(TIndexFileRef(), keyWidth_);
    fanReader_.Open(TIndexFileRef(), kFanReaderWidth);
    snapshot_.reset();
    cached_.reset();
}

void TIndexerFinder::ResetReaders() {
    if (cached_) {
        keywordReader_.LoadLetterTable(cached_->letterTable, cached_->keywordRecords);
    } else {
        keywordReader_.LoadLetterTable();
    }
    // Loading these two tables never fails, so it waits until a word has found a
    // keyword: most indexes of a rare word's search never need them.
    listTablesLoaded_ = false;
}

void TIndexerFinder::loadListTables() {
    if (listTablesLoaded_) return;
    if (!snapshot_ && cached_) {
        snapshot_ = options_.indexCache->Snapshot(cachedDir_, cached_);
        pointReaders(false);
    }
    documentReader_.LoadBlockTable();
    fanReader_.LoadBlockTable();
    listTablesLoaded_ = true;
}

bool TIndexerFinder::stopNow(bool indexDone) {
    if (stopped_) return true;
    if (++stepsSinceCheck_ < kStepsPerStopCheck && !indexDone) return false;
    stepsSinceCheck_ = 0;
    stopped_ = options_.control.ShouldStop();
    return stopped_;
}

TSearchResult TIndexerFinder::Search(std::string_view query) {
    stopped_ = false;
    stepsSinceCheck_ = 0;
    if (options_.indexCache) options_.indexCache->BeginSearch(options_.indexRoot);
    const TPreparedQuery prepared = PrepareQuery(query, ContainsEmailAddress(query));
    const std::vector<std::string>& only = options_.onlyIndexes;
    std::vector<TListedIndex> listed;
    std::size_t searched = 0;
    const std::shared_ptr<const std::vector<std::string>> names =
        IndexDirectoriesOf(options_.indexRoot, options_.indexCache.get());
    listed.reserve(names->size());
    for (const std::string& name : *names) {
        const bool chosen = only.empty() || std::find(only.begin(), only.end(), name) != only.end();
        searched += chosen ? 1 : 0;
        listed.push_back({name, chosen});
    }

    TOutcomeMerger merger(options_.hitLimit, options_.hitMemory, options_.control);
    const std::size_t threads = options_.threads == 0 ? searched : options_.threads;
    std::size_t next = 0;
    if (threads > 1) {
        // A few indexes alone first: a query that fills the list from them would
        // only waste the helpers' work.
        searchAlone(listed, prepared, merger, next, kProbeIndexes);
        const std::size_t left = listed.size() - next;
        // Indexes the rest of the list would take at the rate found so far.
        const std::int64_t found = options_.hitLimit - merger.Room();
        const double toFill = found <= 0
                                  ? static_cast<double>(left)
                                  : (static_cast<double>(merger.Room()) + 1) *
                                        static_cast<double>(next) / static_cast<double>(found);
        const auto worthwhile =
            static_cast<std::size_t>(std::clamp(toFill, 0.0, static_cast<double>(left)));
        const std::size_t wanted = std::min(threads, worthwhile / kIndexesPerThread);
        if (!merger.Done() && wanted > 1) {
            TSearchHelpers helpers(wanted - 1);
            if (helpers.Count() > 0)
                searchInParallel(listed, next, worthwhile, prepared, merger, helpers);
        }
    }
    searchAlone(listed, prepared, merger, next, listed.size());
    return merger.Finish();
}

void TIndexerFinder::searchAlone(const std::vector<TListedIndex>& listed,
                                 const TPreparedQuery& prepared, TOutcomeMerger& merger,
                                 std::size_t& next, std::size_t until) {
    for (; next < listed.size() && next < until && !merger.Done(); ++next) {
        if (listed[next].searched) {
            merger.Merge(searchListed(listed[next].name, prepared, merger.Room()));
        } else {
            merger.Skip();
        }
    }
}

void TIndexerFinder::searchInParallel(const std::vector<TListedIndex>& listed, std::size_t& next,
                                      std::size_t expected, const TPreparedQuery& prepared,
                                      TOutcomeMerger& merger, TSearchHelpers& helpers) {
    // Each thread takes the next run of indexes in the listing and hands their
    // outcomes to the merger, which joins outcomes in listing order; no thread
    // runs further ahead of the merger than `window` indexes, so an ending search
    // wastes little. Runs of several indexes keep the threads from meeting at the
    // lock for every index: a cached index without the words takes a microsecond.
    // They are shorter when the list is expected to fill early, as a run goes to
    // the merger only once it is searched whole.
    const std::size_t count = listed.size();
    const std::size_t threads = helpers.Count() + 1;
    const std::size_t run = std::clamp<std::size_t>(
        std::min(count - next, expected) / (threads * kRunsPerThread), 1, kLongestRun);
    const std::size_t window = threads * kWaitingPerThread * run;
    // Hits that may wait for an earlier index before the threads stop taking more,
    // and those of a run a thread hands over before the run is done.
    const std::size_t mostWaitingHits = std::max<std::size_t>(options_.parallelHeldHits, 1);
    const std::size_t handOverHits = std::max<std::size_t>(mostWaitingHits / 4, 1);
    std::mutex mutex;
    std::condition_variable progress;
    std::size_t merged = next;
    std::size_t waitingHits = 0;  // in `waiting`
    bool done = false;
    std::atomic<bool> ended{false};  // `done`, read without the lock
    std::exception_ptr failure;
    std::vector<std::optional<TIndexOutcome>> waiting(count);

    const auto takeNext = [&](std::size_t& first, std::size_t& last, std::int64_t& room) {
        std::unique_lock lock(mutex);
        // The index the merger needs next is always taken: whatever waits, waits for it.
        progress.wait(lock, [&] {
            return done || next >= count ||
                   (next < merged + window && (waitingHits < mostWaitingHits || next == merged));
        });
        if (done || next >= count) return false;
        first = next;
        last = std::min({count, next + run, merged + window});
        next = last;
        room = merger.Room();
        return true;
    };
    const auto hand = [&](std::size_t first, std::vector<TIndexOutcome>& outcomes) {
        {
            const std::lock_guard lock(mutex);
            for (std::size_t i = 0; i < outcomes.size(); ++i) {
                waitingHits += outcomes[i].hits.size();
                waiting[first + i] = std::move(outcomes[i]);
            }
            while (!done && merged < count && waiting[merged]) {
                waitingHits -= waiting[merged]->hits.size();
                if (listed[merged].searched) {
                    merger.Merge(std::move(*waiting[merged]));
                } else {
                    merger.Skip();
                }
                waiting[merged].reset();
                ++merged;
                done = merger.Done() || merged == count;
            }
            ended = done;
        }
        outcomes.clear();
        progress.notify_all();
    };
    // A helper searches with a finder of its own, made on its thread.
    const auto work = [&](bool helper) {
        try {
            std::optional<TIndexerFinder> own;
            TIndexerFinder& finder = helper ? own.emplace(options_) : *this;
            std::vector<TIndexOutcome> outcomes;
            std::vector<const std::string*> names;
            std::vector<TIndexCache::TLookup> lookups;
            std::size_t first = 0;
            std::size_t last = 0;
            std::int64_t room = 0;
            while (takeNext(first, last, room)) {
                // The cache is asked about the run's searched indexes at once.
                if (options_.indexCache) {
                    names.clear();
                    for (std::size_t index = first; index < last; ++index)
                        if (listed[index].searched) names.push_back(&listed[index].name);
                    options_.indexCache->LookUp(options_.indexRoot, names, lookups);
                }
                // The rest of a run is left once the merger needs no more.
                std::size_t looked = 0;
                std::size_t handed = first;  // the index of outcomes[0]
                std::size_t hits = 0;
                for (std::size_t index = first; index < last && !ended; ++index) {
                    const TListedIndex& entry = listed[index];
                    if (!entry.searched) {
                        outcomes.emplace_back();
                        continue;
                    }
                    const TIndexCache::TLookup* lookup =
                        options_.indexCache ? &lookups[looked++] : nullptr;
                    outcomes.push_back(finder.searchListed(entry.name, prepared, room, lookup));
                    hits += outcomes.back().hits.size();
                    if (hits >= handOverHits) {
                        hand(handed, outcomes);
                        handed = index + 1;
                        hits = 0;
                    }
                }
                hand(handed, outcomes);
            }
        } catch (...) {
            {
                const std::lock_guard lock(mutex);
                if (!failure) failure = std::current_exception();
                done = true;
                ended = true;
            }
            progress.notify_all();
        }
    };

    for (std::size_t i = 0; i < helpers.Count(); ++i) {
        if (!helpers.Start([&] { work(true); })) break;  // no thread now: fewer search
    }
    work(false);
    helpers.Wait();
    if (failure) std::rethrow_exception(failure);
}

TIndexOutcome TIndexerFinder::searchListed(const std::string& name, const TPreparedQuery& prepared,
                                           std::int64_t room, const TIndexCache::TLookup* lookup) {
    const std::string dir = options_.indexRoot + name + "/";
    for (int attempt = 1;; ++attempt) {
        TIndexOutcome outcome;
        try {
            // A search begun again reads the directory afresh.
            std::shared_ptr<const TCachedIndex> cached;
            if (attempt == 1 && lookup != nullptr && lookup->known) {
                cached = lookup->index;
            } else if (attempt == 1 && options_.indexCache) {
                cached = options_.indexCache->Find(options_.indexRoot, name);
            }
            if (cached) {
                openCachedIndex(dir, std::move(cached));
            } else {
                OpenIndex(dir, 3);
            }
            ResetReaders();
        } catch (const std::exception& e) {
            if (!isGone(dir)) outcome.problems.push_back(unreadable(dir, e));
            closeIndex();
            return outcome;  // not counted as an index
        }
        outcome.opened = true;
        try {
            collectHits(prepared, room, outcome);
        } catch (const std::exception& e) {
            // A damaged index ends its own search; its hits so far stay.
            outcome.problems.push_back(unreadable(dir, e));
        }
        // A cached directory that changed during the search may have given
        // anything, hits included.
        // An index from the cache that needed none of its directory's other files
        // has no snapshot: it read only what the cache holds.
        if (attempt < kIndexSearchAttempts && snapshot_ &&
            (snapshot_->Stale() || (outcome.hits.empty() && swappedAway(*snapshot_)))) {
            closeIndex();
            continue;
        }
        outcome.stopped = stopped_;
        // Only the hits need their source.
        if (!outcome.hits.empty()) {
            outcome.source = openSource();
            outcome.snapshot = snapshot_;
        }
        closeIndex();
        return outcome;
    }
}

THitSource TIndexerFinder::openSource() const {
    return {HitFieldText(indexDirName_),
            HitFieldText(openInfo().IndexName),
            HitFieldText(openInfo().MediumType),
            0,
            shortDateFormat_,
            longTimeFormat_};
}

TCandidateList TIndexerFinder::lookupWord(const std::string& typed) {
    const std::string_view cut = lookupForm(typed, openInfo().MaxWordLen);
    const std::string word(cut);
    if (options_.totalSearch) return lookupWordTotal(word);
    const bool prefix = options_.prefixMatch || cut.size() < typed.size();
    if (!options_.caseSensitive && HasCaseVariants(word))
        return collectCandidates(foldedKeywordNumbers(word, prefix));
    std::vector<std::int32_t> numbers;
    int position = 1;
    std::int32_t number =
        keywordReader_.FindKeyword(position, word, options_.caseSensitive, prefix);
    if (number == -1) return {};
    numbers.push_back(number);
    if (!options_.caseSensitive || prefix) {
        for (;;) {
            position = std::abs(position) + 1;
            number = keywordReader_.FindKeyword(position, word, options_.caseSensitive, prefix);
            if (number == -1 || stopNow()) break;
            numbers.push_back(number);
        }
    }
    return collectCandidates(numbers);
}

TCandidateList TIndexerFinder::lookupWordTotal(const std::string& word) {
    // A cached list without one of the word's byte triples holds it in no block.
    if (cached_) {
        const TTrigramFilter* filter =
            cached_->substrings.Use(cached_->keywordList->HeldBytes(), cached_->blocksLoad);
        if (filter != nullptr && !filter->MayHold(word)) return {};
    }
    // Every letter block is read: the whole list at once.
    keywordReader_.HoldWholeFile(kMostHeldKeywordList);
    if (!options_.caseSensitive && HasCaseVariants(word))
        return collectCandidates(foldedKeywordNumbersTotal(word));
    std::vector<std::int32_t> numbers;
    int position = 1;
    int letter = '0';
    for (;;) {
        const std::int32_t number =
            keywordReader_.FindKeywordContaining(position, word, options_.caseSensitive, letter);
        if (number == -1 || stopNow()) break;
        numbers.push_back(number);
        position = std::abs(position) + 1;
    }
    return collectCandidates(numbers);
}

std::vector<std::int32_t> TIndexerFinder::foldedKeywordNumbers(std::string_view word, bool prefix) {
    std::vector<std::int32_t> numbers;
    if (word.empty()) return numbers;
    const auto visit = [&](std::string_view keyword, std::int32_t number) {
        const std::size_t covered = Utf8FoldMatch(keyword, 0, word, true);
        if (covered == kNoFoldMatch || (!prefix && covered != keyword.size())) return true;
        numbers.push_back(number);
        return !stopNow();
    };
    // Keywords are grouped by their first byte: a first letter whose cases begin
    // with different bytes has its keywords in several blocks.
    const TUtf8Char first = DecodeUtf8(word, 0);
    if (first.length <= 1) {
        keywordReader_.VisitLetterBlock(static_cast<unsigned char>(word[0]), false, visit);
        return numbers;
    }
    std::string leads;
    for (const char32_t variant : CaseVariants(first.code)) {
        std::string encoded;
        AppendUtf8(encoded, variant);
        if (leads.find(encoded[0]) == std::string::npos) leads += encoded[0];
    }
    for (const char lead : leads) {
        if (stopped_) break;
        keywordReader_.VisitLetterBlock(static_cast<unsigned char>(lead), true, visit);
    }
    return numbers;
}

std::vector<std::int32_t> TIndexerFinder::foldedKeywordNumbersTotal(std::string_view word) {
    std::vector<std::int32_t> numbers;
    if (word.empty()) return numbers;
    const auto visit = [&](std::string_view keyword, std::int32_t number) {
        std::size_t length = 0;
        if (Utf8FoldFind(keyword, word, 0, true, length) == std::string_view::npos) return true;
        numbers.push_back(number);
        return !stopNow();
    };
    // As the substring lookup: keywords from the digit 0 on.
    for (int letter = '0'; letter <= 255 && !stopped_; ++letter)
        keywordReader_.VisitLetterBlock(static_cast<unsigned char>(letter), true, visit);
    return numbers;
}

TCandidateList TIndexerFinder::collectCandidates(const std::vector<std::int32_t>& numbers) {
    TCandidateList result;
    if (numbers.empty()) return result;
    loadListTables();
    for (const std::int32_t number : numbers) {
        if (stopNow()) break;
        result += fanReader_.GetOccurrences(number);
        if (result.size() > CandidateLimit) break;
    }
    return FilterByKind(result, options_.kinds);
}

void TIndexerFinder::SearchIndex(const TPreparedQuery& prepared, THitList& hits) {
    TIndexOutcome outcome;
    const auto keep = [&] {
        if (outcome.hits.empty()) return;
        const THitSource* source = hits.AddSource(openSource());
        for (TSearchHit& hit : outcome.hits) {
            hit.source = source;
            hits.Add(std::move(hit));
        }
    };
    try {
        collectHits(prepared, options_.hitLimit, outcome);
    } catch (...) {
        keep();
        throw;
    }
    keep();
}

void TIndexerFinder::collectHits(const TPreparedQuery& prepared, std::int64_t room,
                                 TIndexOutcome& outcome) {
    if (room < 0) return;

    std::string_view rest = prepared.words;
    const bool normalizeEach = !options_.caseSensitive || options_.prefixMatch;

    int lookedUp = 0;
    TCandidateList result;
    TQueryWord next = NextQueryWord(rest);
    if (next.word.size() >= 2) {
        ++lookedUp;
        result = lookupWord(next.word);
        if (stopped_) return;
    }
    if (normalizeEach) NormalizeCandidates(result, random_);

    next = NextQueryWord(rest);
    if (result.empty() && next.op == qoAnd) return;
    while (!next.word.empty()) {
        if (next.word.size() >= 2) {
            if (stopNow()) return;
            ++lookedUp;
            TCandidateList list = lookupWord(next.word);
            if (stopped_) return;
            if (normalizeEach) NormalizeCandidates(list, random_);
            switch (next.op) {
                case qoAnd:
                    result = IntersectCandidates(result, list, random_);
                    break;
                case qoOr:
                    result = UniteCandidates(result, list, random_);
                    break;
                case qoNot:
                    result = SubtractCandidates(result, IntersectCandidates(result, list, random_),
                                                random_);
                    break;
            }
        }
        next = NextQueryWord(rest);
        if (result.empty() && next.op == qoAnd) return;
    }
    if (lookedUp > 1) NormalizeCandidates(result, random_);
    if (result.empty()) return;
    const std::size_t count = CandidateCount(result);
    outcome.candidates += static_cast<std::int64_t>(count);

    loadListTables();
    const TFileConditions& conditions = prepared.fileConditions;
    const TCandidateKinds& kinds = options_.kinds;
    for (std::size_t i = 0; i < count; ++i) {
        if (stopNow()) return;
        const std::uint32_t document = CandidateDocument(result, i);
        const std::string record = documentReader_.GetDocument(static_cast<std::int32_t>(document));
        if (record.size() < kShortestRecord) continue;

        const std::size_t length = record.size();
        const std::string_view path =
            std::string_view(record).substr(0, length >= kRecordTail ? length - kRecordTail : 0);
        const std::uint32_t packedDate =
            DecodeNumber6(std::string_view(record).substr(length - 13, 6));
        const auto size = static_cast<std::int32_t>(
            DecodeNumber6(std::string_view(record).substr(length - 7, 6)));
        const char flag = record[length - 1];
        if (!IsValidDosDateTime(packedDate)) {
            throw EInvalidDocumentDate("invalid date in the record of document " +
                                       std::to_string(document));
        }

        if (!conditions.ExtensionPasses(path)) continue;
        if (conditions.HasDates() && !conditions.DatePasses(LocalDateTimeOfDos(packedDate)))
            continue;
        if (!conditions.SizePasses(size)) continue;
        if (static_cast<std::int64_t>(outcome.hits.size()) > room) return;

        const std::uint8_t rank = CandidateRank(result, i);
        if ((rank == RankFileName && !kinds.fileNames) || (rank < RankFileName && !kinds.content) ||
            (rank == RankDirectory && !kinds.directories)) {
            continue;
        }

        TSearchHit hit;
        hit.path = HitFieldText(path);
        hit.dosDateTime = packedDate;
        hit.size = size;
        hit.document = document;
        hit.rank = rank;
        hit.flag = flag == kHitFieldEnd ? kHitFieldEndReplacement : flag;
        outcome.hits.push_back(std::move(hit));
    }
}
