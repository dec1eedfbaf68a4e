/*
 * Passes scanned documents from the adding thread to one writer thread through a small pool of
 * batches, guarded by one mutex and one condition variable. Add copies each document into the
 * filling batch. When that batch is full, handOver queues it on full_ and takes a free batch; it
 * makes a new one while fewer than kMaxBatches exist, and otherwise waits for the writer to return
 * one. run takes batches in queue order, replays them through write_, clears them and puts them on
 * free_. Close hands over the last partial batch, sets closing_ and joins; the destructor sets
 * abandoned_ instead, so queued batches are dropped.
 */
#include "catalogue/ScanPipeline.h"

#include <string_view>
#include <utility>

namespace {

// A batch is handed over at this many documents or bytes, whichever comes first;
// at most kMaxBatches exist.
constexpr std::size_t kBatchDocuments = 512;
// Both limits are checked only after a whole document is added, so a batch can pass 1 MiB by up to
// one document's bytes.
constexpr std::size_t kBatchBytes = 1 << 20;
// Counts every batch, whether filling, queued, being written or free.
constexpr std::size_t kMaxBatches = 4;

}  // namespace

struct TDocumentPipe::TBatch {
    struct TDocument {
        // Offsets into bytes rather than views, because bytes may reallocate as later documents
        // are appended, which would leave views dangling.
        std::size_t path, pathLength, nameLength;
        std::size_t extract, extractLength;
        // Add appends all of a document's words at once, so each document's words form one
        // contiguous run.
        std::size_t firstWord, wordCount;
        std::int64_t modified;
        std::uint64_t size;
        bool directory;
    };
    struct TWord {
        std::size_t offset, length;
        std::uint8_t rank;
    };

    std::string bytes;
    std::vector<TDocument> documents;
    std::vector<TWord> words;

    void Clear() {
        bytes.clear();
        documents.clear();
        words.clear();
    }
    bool Full() const { return documents.size() >= kBatchDocuments || bytes.size() >= kBatchBytes; }

    // Returns the start offset of the copied text, for the same reason.
    std::size_t append(std::string_view text) {
        const std::size_t at = bytes.size();
        bytes += text;
        return at;
    }

    void Add(const TScannedDocument& d) {
        TDocument doc{};
        doc.path = append(d.path);
        doc.pathLength = d.path.size();
        doc.nameLength = d.nameLength;
        doc.extract = append(d.extract);
        doc.extractLength = d.extract.size();
        doc.firstWord = words.size();
        doc.wordCount = d.contentWords.size();
        doc.modified = d.modified;
        doc.size = d.size;
        doc.directory = d.directory;
        for (const TRankedWord& w : d.contentWords)
            words.push_back({append(w.word), w.word.size(), w.rank});
        documents.push_back(doc);
    }

    void WriteWith(const std::function<void(const TScannedDocument&)>& write,
                   std::vector<TRankedWord>& scratch) const {
        // bytes does not change during the call, so views built from it stay valid while write
        // runs. scratch is reused across documents and batches, and contentWords points into it
        // only until the next document.
        const std::string_view all = bytes;
        for (const TDocument& doc : documents) {
            scratch.clear();
            for (std::size_t k = doc.firstWord; k < doc.firstWord + doc.wordCount; ++k)
                scratch.push_back({all.substr(words[k].offset, words[k].length), words[k].rank});
            TScannedDocument d;
            d.path = all.substr(doc.path, doc.pathLength);
            d.nameLength = doc.nameLength;
            d.modified = doc.modified;
            d.size = doc.size;
            d.directory = doc.directory;
            d.contentWords = scratch;
            d.extract = all.substr(doc.extract, doc.extractLength);
            write(d);
        }
    }
};

TDocumentPipe::TDocumentPipe(std::function<void(const TScannedDocument&)> write)
    : write_(std::move(write)), filling_(std::make_unique<TBatch>()), batches_(1) {
    thread_ = std::thread([this] { run(); });
}

TDocumentPipe::~TDocumentPipe() {
    stop();
}

void TDocumentPipe::Add(const TScannedDocument& document) {
    filling_->Add(document);
    if (filling_->Full()) handOver();
}

void TDocumentPipe::Close() {
    // Rethrows a writer failure before anything else is done.
    handOver();
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    // Read after the join, when the writer can no longer set it.
    if (failure_) std::rethrow_exception(failure_);
}

void TDocumentPipe::handOver() {
    std::unique_lock lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
    // filling_ is null after a handOver that threw while waiting. An empty batch is never queued.
    if (!filling_ || filling_->documents.empty()) return;
    full_.push_back(std::move(filling_));
    changed_.notify_all();
    // A new batch is made only when none is free. Starting from batches_ 1, the fourth hand-over
    // waits while the writer is still on the first batch.
    if (free_.empty() && batches_ < kMaxBatches) {
        ++batches_;
        filling_ = std::make_unique<TBatch>();
        return;
    }
    // The adder also wakes on failure_, because a writer that has ended would never free a batch.
    changed_.wait(lock, [&] { return !free_.empty() || failure_; });
    if (failure_) std::rethrow_exception(failure_);
    filling_ = std::move(free_.back());
    free_.pop_back();
}

void TDocumentPipe::run() {
    std::vector<TRankedWord> scratch;
    for (;;) {
        std::unique_ptr<TBatch> batch;
        {
            std::unique_lock lock(mutex_);
            // After closing_, the loop still drains full_ before returning; abandoned_ ends it at
            // once.
            changed_.wait(lock, [&] { return !full_.empty() || closing_ || abandoned_; });
            if (abandoned_ || full_.empty()) return;
            batch = std::move(full_.front());
            full_.pop_front();
        }
        try {
            // The write runs outside the lock, so the adder keeps filling meanwhile.
            batch->WriteWith(write_, scratch);
        } catch (...) {
            std::lock_guard lock(mutex_);
            // The batch is not returned, and the thread ends; handOver sees failure_ on its next
            // call or while waiting.
            failure_ = std::current_exception();
            changed_.notify_all();
            return;
        }
        // Cleared before reuse, so the adder gets an empty batch.
        batch->Clear();
        {
            std::lock_guard lock(mutex_);
            free_.push_back(std::move(batch));
        }
        changed_.notify_all();
    }
}

void TDocumentPipe::stop() {
    {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
    }
    changed_.notify_all();
    // After Close the thread is already joined, so this does nothing.
    if (thread_.joinable()) thread_.join();
}
