#include "query/TIndexerFinder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "indexfiles/DosDateTime.h"
#include "indexfiles/FileRead.h"
#include "indexfiles/IndexFileNames.h"
#include "query/EmailAddress.h"
#include "query/HitLine.h"
#include "query/IndexDirectories.h"
#include "query/LocaleFormat.h"
#include "query/PreparedQuery.h"
#include "query/ProblemLog.h"
#include "query/QueryWords.h"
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

void appendRankKey(std::string& line, unsigned rank) {
    char key[6];
    key[5] = '\0';
    for (int i = 4; i >= 0; --i) {
        key[i] = static_cast<char>('0' + rank % 10);
        rank /= 10;
    }
    line.append(key, 5);
}

// Opens of one index directory before a search takes what it found: a directory
// found incomplete that its path no longer names was swapped out by a rescan and
// is being removed, so the one now under the path is taken instead.
constexpr int kSnapshotAttempts = 3;

std::shared_ptr<TIndexSnapshot> openSnapshot(const std::string& dir) {
    const std::string keywordTable = BlockTableName(kKeywordListFileName);
    const std::string documentTable = BlockTableName(kDocumentListFileName);
    const std::string fanTable = BlockTableName(kFanIndexFileName);
    for (int attempt = 1;; ++attempt) {
        auto snapshot = std::make_shared<TIndexSnapshot>(dir);
        snapshot->OpenFiles({kIndexInfoFileName, kKeywordListFileName, keywordTable,
                             kDocumentListFileName, documentTable, kFanIndexFileName, fanTable});
        if (attempt == kSnapshotAttempts || !snapshot->Incomplete() || snapshot->IsCurrent())
            return snapshot;
    }
}

// A directory that was listed but is gone now (removed or being renamed by a
// rescan) is not an unreadable index.
bool isGone(const std::string& dir) {
    struct stat st;
    return ::stat(dir.c_str(), &st) != 0 && errno == ENOENT;
}

void reportUnreadable(const std::string& dir, const std::exception& e) {
    std::string why = e.what();
    // File errors name the file by its path; within the line its name is enough.
    for (std::size_t at; (at = why.find(dir)) != std::string::npos;) why.erase(at, dir.size());
    ReportProblem("Search: index " + dir, "Search: Can't read index " + dir + ": " + why);
}

}  // namespace

void TIndexerFinder::SetIndexRoot(const std::string& root, int keyWidth) {
    IndexRoot = root;
    KeyWidth = keyWidth;
}

void TIndexerFinder::OpenIndex(const std::string& dir, int keyWidth) {
    KeyWidth = keyWidth;
    snapshot_ = openSnapshot(dir);
    KeywordReader.Open(TIndexFileRef(snapshot_, kKeywordListFileName), keyWidth);
    DocumentReader.Open(TIndexFileRef(snapshot_, kDocumentListFileName), keyWidth);
    FanReader.Open(TIndexFileRef(snapshot_, kFanIndexFileName), kFanReaderWidth);
    const TIndexFileOpen info = snapshot_->Open(kIndexInfoFileName);
    if (info.file) {
        ReadIndexInfo(info.file->Descriptor(), info.file->Name(), IndexInfo);
    } else if (info.error == ENOENT || info.error == ENOTDIR) {
        IndexInfo = TIndexInfo{};
    } else {
        throw EInOutError(info.error, snapshot_->Path() + kIndexInfoFileName);
    }
}

void TIndexerFinder::closeIndex() {
    KeywordReader.Open(TIndexFileRef(), KeyWidth);
    DocumentReader.Open(TIndexFileRef(), KeyWidth);
    FanReader.Open(TIndexFileRef(), kFanReaderWidth);
    snapshot_.reset();
}

void TIndexerFinder::ResetReaders() {
    KeywordReader.LoadLetterTable();
    // Loading these two tables never fails, so it waits until a word has found a
    // keyword: most indexes of a rare word's search never need them.
    listTablesLoaded_ = false;
}

void TIndexerFinder::loadListTables() {
    if (listTablesLoaded_) return;
    DocumentReader.LoadBlockTable();
    FanReader.LoadBlockTable();
    listTablesLoaded_ = true;
}

bool TIndexerFinder::stopNow(bool indexDone) {
    if (Stopped) return true;
    if (++stepsSinceCheck_ < kStepsPerStopCheck && !indexDone) return false;
    stepsSinceCheck_ = 0;
    Stopped = Control.ShouldStop();
    return Stopped;
}

void TIndexerFinder::Search(const std::string& query, THitList& hits) {
    Stopped = false;
    stepsSinceCheck_ = 0;
    HitCount = 0;
    CandidateTotal = 0;
    IndexNumber = 0;
    QueryHasEmail = ContainsEmailAddress(query);
    shortDateFormat_ = ShortDateFormat();
    longTimeFormat_ = LongTimeFormat();
    hitIndexes_ = std::make_shared<THitIndexes>();

    for (const std::string& name : ListIndexDirectories(IndexRoot)) {
        if (!OnlyIndexes.empty() &&
            std::find(OnlyIndexes.begin(), OnlyIndexes.end(), name) == OnlyIndexes.end()) {
            ++IndexNumber;  // numbers stay those of a search over every index
            continue;
        }
        const std::string dir = IndexRoot + name + "/";
        try {
            OpenIndex(dir, 3);
            IndexDirName = name;
            IndexName = IndexInfo.IndexName;
            ResetReaders();
        } catch (const std::exception& e) {
            if (!isGone(dir)) reportUnreadable(dir, e);
            closeIndex();
            continue;  // not counted as an index
        }
        const std::int64_t hitsBefore = HitCount;
        try {
            SearchIndex(query, hits);
        } catch (const std::exception& e) {
            // A damaged index ends its own search; its hits so far stay.
            reportUnreadable(dir, e);
        }
        if (HitCount > hitsBefore) {
            snapshot_->CloseFiles();
            hitIndexes_->Add(HitFieldText(name), snapshot_);
        }
        closeIndex();
        if (HitCount > HitLimit || stopNow(true)) break;
        ++IndexNumber;
    }

    const std::size_t limit = HitLimit < 0 ? 0 : static_cast<std::size_t>(HitLimit);
    while (hits.Count() > limit) hits.DeleteLast();
}

TCandidateList TIndexerFinder::FilterByKind(std::string_view list) const {
    return ::FilterByKind(list, TCandidateKinds{FindFileNames, FindContent, FindDirectories});
}

TCandidateList TIndexerFinder::LookupWord(const std::string& typed) {
    const std::string_view cut = lookupForm(typed, IndexInfo.MaxWordLen);
    const std::string word(cut);
    if (TotalSearch) return LookupWordTotal(word);
    const bool prefix = PrefixMatch || cut.size() < typed.size();
    if (!CaseSensitive && HasCaseVariants(word))
        return collectCandidates(foldedKeywordNumbers(word, prefix));
    std::vector<std::int32_t> numbers;
    int position = 1;
    std::int32_t number = KeywordReader.FindKeyword(position, word, CaseSensitive, prefix);
    if (number == -1) return {};
    numbers.push_back(number);
    if (!CaseSensitive || prefix) {
        for (;;) {
            position = std::abs(position) + 1;
            number = KeywordReader.FindKeyword(position, word, CaseSensitive, prefix);
            if (number == -1 || stopNow()) break;
            numbers.push_back(number);
        }
    }
    return collectCandidates(numbers);
}

TCandidateList TIndexerFinder::LookupWordTotal(const std::string& word) {
    if (!CaseSensitive && HasCaseVariants(word))
        return collectCandidates(foldedKeywordNumbersTotal(word));
    std::vector<std::int32_t> numbers;
    int position = 1;
    int letter = '0';
    for (;;) {
        const std::int32_t number =
            KeywordReader.FindKeywordContaining(position, word, CaseSensitive, letter);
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
        KeywordReader.VisitLetterBlock(static_cast<unsigned char>(word[0]), false, visit);
        return numbers;
    }
    std::string leads;
    for (const char32_t variant : CaseVariants(first.code)) {
        std::string encoded;
        AppendUtf8(encoded, variant);
        if (leads.find(encoded[0]) == std::string::npos) leads += encoded[0];
    }
    for (const char lead : leads) {
        if (Stopped) break;
        KeywordReader.VisitLetterBlock(static_cast<unsigned char>(lead), true, visit);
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
    for (int letter = '0'; letter <= 255 && !Stopped; ++letter)
        KeywordReader.VisitLetterBlock(static_cast<unsigned char>(letter), true, visit);
    return numbers;
}

TCandidateList TIndexerFinder::collectCandidates(const std::vector<std::int32_t>& numbers) {
    TCandidateList result;
    if (numbers.empty()) return result;
    loadListTables();
    for (const std::int32_t number : numbers) {
        if (stopNow()) break;
        result += FanReader.GetOccurrences(number);
        if (result.size() > CandidateLimit) break;
    }
    return FilterByKind(result);
}

void TIndexerFinder::SearchIndex(const std::string& query, THitList& hits) {
    if (HitCount > HitLimit) return;

    const TPreparedQuery prepared = PrepareQuery(query, QueryHasEmail);
    std::string_view rest = prepared.words;
    const bool normalizeEach = !CaseSensitive || PrefixMatch;

    int lookedUp = 0;
    TCandidateList result;
    TQueryWord next = NextQueryWord(rest);
    if (next.word.size() >= 2) {
        ++lookedUp;
        result = LookupWord(next.word);
        if (Stopped) return;
    }
    if (normalizeEach) NormalizeCandidates(result, random_);

    next = NextQueryWord(rest);
    if (result.empty() && next.op == qoAnd) return;
    while (!next.word.empty()) {
        if (next.word.size() >= 2) {
            if (stopNow()) return;
            ++lookedUp;
            TCandidateList list = LookupWord(next.word);
            if (Stopped) return;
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
    CandidateTotal += static_cast<std::int64_t>(count);

    loadListTables();
    const TQueryConditions& conditions = prepared.conditions;
    std::string line;
    for (std::size_t i = 0; i < count; ++i) {
        if (stopNow()) return;
        const std::uint32_t document = CandidateDocument(result, i);
        const std::string record = DocumentReader.GetDocument(static_cast<std::int32_t>(document));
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
        const TDosDateTime dos = UnpackDosDateTime(packedDate);
        const TLocalDateTime date{dos.year, dos.month, dos.day, dos.hour, dos.minute, dos.second};

        if (!conditions.extensions.empty() &&
            !ExtensionConditionsPass(conditions.extensions, path)) {
            continue;
        }
        if (!conditions.dates.empty() && !DateConditionsPass(conditions.dates, date)) continue;
        if (!conditions.sizes.empty() && !SizeConditionsPass(conditions.sizes, size)) continue;
        if (HitCount > HitLimit) return;

        const std::uint8_t rank = CandidateRank(result, i);
        if ((rank == RankFileName && !FindFileNames) || (rank < RankFileName && !FindContent) ||
            (rank == RankDirectory && !FindDirectories)) {
            continue;
        }

        ++HitCount;
        line.clear();
        appendRankKey(line, rank);
        AppendHitField(line, path);
        AppendHitField(line, std::to_string(rank));
        AppendHitField(line, DateTimeText(date, shortDateFormat_, longTimeFormat_));
        AppendHitField(line, std::to_string(size));
        AppendHitField(line, IndexName);
        AppendHitField(line, std::to_string(static_cast<std::int64_t>(document) + 1));
        AppendHitField(line, std::to_string(IndexNumber + 1));
        AppendHitField(line, std::string_view(&flag, 1));
        AppendHitField(line, IndexDirName);
        AppendHitField(line, IndexInfo.MediumType);
        hits.Add(line);
    }
}
