/*
 * Builds an index directory from documents added one at a time and writes the remaining index
 * files at Finish. TCatalogueWriter forwards every call to TImpl. As each document is added, TImpl
 * stores its listing text and extract right away, interns its keywords into numbers through
 * TKeywordTable, and spools one posting per distinct keyword into TPostingSpool. Finish closes the
 * document and content writers, writes the fan index from the spooled postings and the keyword
 * list from the table, then writes the index info with the final document count. Documents can
 * only be added before Finish, and Finish runs once.
 */
#include "catalogue/CatalogueWriter.h"

#include <algorithm>
#include <ctime>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "catalogue/PostingSpool.h"
#include "indexfiles/ContentFileWriter.h"
#include "indexfiles/DocumentListFile.h"
#include "indexfiles/DocumentListWriter.h"
#include "indexfiles/DocumentText.h"
#include "indexfiles/FanIndexFile.h"
#include "indexfiles/FanIndexWriter.h"
#include "indexfiles/IndexFileNames.h"
#include "indexfiles/KeywordListFile.h"
#include "indexfiles/KeywordListWriter.h"

namespace {

// Keyword -> keyword number. The keywords live back to back in one byte string;
// an open-addressing table indexes them. A slot holds what a probe compares (the
// hash, the keyword's place), so a lookup touches the slot and the keyword bytes.
class TKeywordTable {
  public:
    // starts_ begins with 0 and gains each keyword's end offset, so it has one entry more than
    // there are keywords.
    std::uint32_t Count() const { return static_cast<std::uint32_t>(starts_.size() - 1); }

    // Keyword k spans starts_[k] up to starts_[k+1]; `number` must be below Count().
    std::string_view Keyword(std::uint32_t number) const {
        return std::string_view(bytes_).substr(starts_[number],
                                               starts_[number + 1] - starts_[number]);
    }

    // The number of `keyword`, adding it when it is new.
    std::uint32_t Intern(std::string_view keyword) {
        // The table stays at most half full. The first call grows it from 0 to 1024 slots, and the
        // 513th keyword (2 × 513 > 1024) doubles it to 2048. Sizes stay powers of two, so `mask`
        // works.
        if (2 * (Count() + 1) > slots_.size()) Grow();
        const std::uint32_t hash = Hash(keyword);
        const std::size_t mask = slots_.size() - 1;
        // Linear probing wraps at the end. Because the table is at most half full, a free slot
        // always ends the loop.
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            TSlot& slot = slots_[i];
            if (slot.numberPlusOne == 0) return Add(slot, keyword, hash);
            // Hash and length are compared first, so most mismatches never touch the keyword
            // bytes.
            if (slot.hash == hash && slot.length == keyword.size() &&
                std::string_view(bytes_).substr(slot.offset, slot.length) == keyword)
                return slot.numberPlusOne - 1;
        }
    }

  private:
    struct TSlot {
        // Keeping the number plus one lets 0 mark a free slot while keyword 0 stays storable.
        std::uint32_t numberPlusOne = 0;  // 0: free
        std::uint32_t hash = 0;
        std::uint32_t offset = 0;  // in bytes_
        std::uint32_t length = 0;
    };

    // KW_FAN.IDX addresses its blocks with signed 32-bit offsets, so the keywords
    // of one index can never need more.
    static constexpr std::size_t kMaxKeywordBytes = 0x7FFFFFFF;

    std::uint32_t Add(TSlot& slot, std::string_view keyword, std::uint32_t hash) {
        const std::uint32_t number = Count();
        if (number >= kMaxCatalogueKeywords)
            throw ECatalogueLimit("Too many keywords for one index (at most " +
                                  std::to_string(kMaxCatalogueKeywords) + ")");
        // The check is written as a subtraction so it cannot overflow. Every earlier Add passed
        // it, so bytes_.size() never exceeds the limit, and offset and length fit in 32 bits.
        if (keyword.size() > kMaxKeywordBytes - bytes_.size())
            throw ECatalogueLimit("Keywords too long for one index (at most " +
                                  std::to_string(kMaxKeywordBytes) + " bytes in all)");
        slot = {number + 1, hash, static_cast<std::uint32_t>(bytes_.size()),
                static_cast<std::uint32_t>(keyword.size())};
        bytes_.append(keyword);
        starts_.push_back(static_cast<std::uint32_t>(bytes_.size()));
        return number;
    }

    static std::uint32_t Hash(std::string_view keyword) {
        const std::size_t h = std::hash<std::string_view>{}(keyword);
        // Folds the high bits of the std::hash value into the low 32, so both halves affect where
        // probing starts.
        return static_cast<std::uint32_t>(h ^ (h >> 32));
    }

    void Grow() {
        // Rehashing moves only slot positions. Numbers, offsets and lengths stay, so keyword
        // numbers already given out remain valid.
        std::vector<TSlot> slots(std::max<std::size_t>(1024, 2 * slots_.size()));
        const std::size_t mask = slots.size() - 1;
        for (const TSlot& old : slots_) {
            if (old.numberPlusOne == 0) continue;
            std::size_t i = old.hash & mask;
            while (slots[i].numberPlusOne != 0) i = (i + 1) & mask;
            slots[i] = old;
        }
        slots_.swap(slots);
    }

    std::string bytes_;
    std::vector<std::uint32_t> starts_{0};
    std::vector<TSlot> slots_;
};

}  // namespace

class TCatalogueWriter::TImpl {
  public:
    TImpl(const std::filesystem::path& directory, const TIndexInfo& info)
        : directory_(directory),
          info_(CheckedInfo(info)),
          documents_(PathOf(directory, kDocumentListFileName), kDocumentNumberWidth),
          contents_(PathOf(directory, kContentFileName)),
          postings_(directory) {}

    // An info that INDEX.IDX cannot hold is refused before any file is made.
    static const TIndexInfo& CheckedInfo(const TIndexInfo& info) {
        // The text is built only for its check; the result is discarded. info_ is declared before
        // the writers, so a throw here comes before any of them creates a file.
        IndexInfoText(info);
        return info;
    }

    static std::string PathOf(const std::filesystem::path& directory, std::string_view name) {
        // The directory is created before each path is returned, so the writer given that path can
        // open its file.
        std::filesystem::create_directories(directory);
        return (directory / name).string();
    }

    std::uint32_t AddDocument(const TDocumentDescription& document) {
        if (finished_) throw std::logic_error("TCatalogueWriter: document added after Finish");
        const std::uint32_t number = documentCount_;
        if (number >= kMaxCatalogueDocuments)
            throw ECatalogueLimit("Too many documents for one index (at most " +
                                  std::to_string(kMaxCatalogueDocuments) + ")");

        // Validate everything before anything is stored, so a refused document
        // leaves no trace.
        for (const TKeywordOccurrence& k : document.keywords) {
            if (k.keyword.empty()) throw std::invalid_argument("Empty keyword");
            if (k.rank > RankDirectory)
                throw std::invalid_argument("Keyword rank " + std::to_string(k.rank) + " above " +
                                            std::to_string(RankDirectory));
        }

        // A new keyword that would pass the limit throws from Intern after the
        // keywords before it were interned; interned keywords without postings
        // get an empty fan list, which readers treat as absent.
        scratch_.clear();
        // Keywords are interned after CleanKeyword, so keywords that clean to the same text share
        // one number.
        for (const TKeywordOccurrence& k : document.keywords)
            scratch_.push_back(
                {keywords_.Intern(TKeywordListWriter::CleanKeyword(k.keyword)), k.rank});
        // Sorting by keyword, then rank, puts each keyword's lowest rank first. The loop below
        // posts only that one, so a keyword given ranks 3 and 1 is posted with rank 1.
        std::sort(scratch_.begin(), scratch_.end(), [](const TOccurrence& a, const TOccurrence& b) {
            return a.keyword != b.keyword ? a.keyword < b.keyword : a.rank < b.rank;
        });

        documents_.Add(number, MakeDocumentText(document.path, document.dosDateTime, document.size,
                                                document.flag));
        if (!document.extract.empty())
            contents_.Add(static_cast<std::int32_t>(number), document.extract);

        for (std::size_t i = 0; i < scratch_.size(); ++i) {
            if (i > 0 && scratch_[i].keyword == scratch_[i - 1].keyword) continue;
            // The candidate entry: the document number in the low 24 bits, the rank
            // in the high byte.
            postings_.Add(scratch_[i].keyword, number | std::uint32_t{scratch_[i].rank} << 24);
        }
        // The count advances only after everything for this document has been stored.
        ++documentCount_;
        return number;
    }

    void Finish() {
        if (finished_) throw std::logic_error("TCatalogueWriter: Finish called twice");
        // The flag is set before any file is written, so a failure partway still blocks further
        // documents and another Finish.
        finished_ = true;
        documents_.Finish();
        contents_.Finish();
        WriteFanIndex();
        WriteKeywordList();

        info_.FilesCount = static_cast<std::int32_t>(documentCount_);
        // The total is never below the documents this writer added.
        info_.TotalFilesCount = std::max(info_.TotalFilesCount, info_.FilesCount);
        // A creation date is filled in only when the caller left it 0.
        if (info_.CreateDate == 0) info_.CreateDate = CreateDateFromTime(std::time(nullptr));
        WriteIndexInfo((directory_ / kIndexInfoFileName).string(), info_);
    }

    std::uint32_t DocumentCount() const { return documentCount_; }
    std::uint32_t KeywordCount() const { return keywords_.Count(); }

  private:
    struct TOccurrence {
        std::uint32_t keyword;
        std::uint8_t rank;
    };

    // The postings grouped by keyword (PostingSpool.h), one fan list per keyword
    // number.
    void WriteFanIndex() {
        TFanIndexWriter fan(PathOf(directory_, kFanIndexFileName), kFanNumberWidth);
        // The spool is given the keyword count, so keyword numbers without postings are covered
        // too.
        postings_.ForEachList(keywords_.Count(),
                              [&](std::uint32_t k, std::string_view list) { fan.Add(k, list); });
        fan.Finish();
    }

    void WriteKeywordList() {
        TKeywordListWriter list(kKeywordNumberWidth);
        // Keywords are added in number order, so keyword number k is listed with k.
        for (std::uint32_t k = 0; k < keywords_.Count(); ++k)
            list.Add(std::string(keywords_.Keyword(k)), k);
        list.Write(PathOf(directory_, kKeywordListFileName));
    }

    // Declaration order is construction order: info_ is checked before documents_, contents_ and
    // postings_ are made.
    std::filesystem::path directory_;
    TIndexInfo info_;
    TDocumentListWriter documents_;
    TContentFileWriter contents_;
    TKeywordTable keywords_;
    TPostingSpool postings_;
    // Reused for each document, so its allocation is kept between calls.
    std::vector<TOccurrence> scratch_;
    std::uint32_t documentCount_ = 0;
    bool finished_ = false;
};

TCatalogueWriter::TCatalogueWriter(const std::filesystem::path& directory, const TIndexInfo& info)
    : impl_(std::make_unique<TImpl>(directory, info)) {}

TCatalogueWriter::~TCatalogueWriter() = default;

std::uint32_t TCatalogueWriter::AddDocument(const TDocumentDescription& document) {
    return impl_->AddDocument(document);
}

void TCatalogueWriter::Finish() {
    impl_->Finish();
}

std::uint32_t TCatalogueWriter::DocumentCount() const {
    return impl_->DocumentCount();
}

std::uint32_t TCatalogueWriter::KeywordCount() const {
    return impl_->KeywordCount();
}
