#pragma once
// Documents handed from the thread that walks and reads the tree to a thread that
// writes the index, so that the system calls and content reading of one overlap
// the name words, record building and compression of the other.
//
// Documents are copied into batches (their bytes back to back); at most a few
// batches are in flight, so memory stays bounded whatever the writer's pace.
// The writer sees the documents in the order they were added.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "catalogue/ScanContentRank.h"

// A directory or file as the walk found it.
struct TScannedDocument {
    std::string_view path;
    std::size_t nameLength = 0;  // the last name: the path's last nameLength bytes
    std::int64_t modified = 0;   // seconds since the epoch
    std::uint64_t size = 0;      // bytes, as on disk
    bool directory = false;
    std::span<const TRankedWord> contentWords;
    std::string_view extract;
};

class TDocumentPipe {
  public:
    // Starts the writing thread, which calls `write` for every document in turn.
    // The views of what `write` gets are valid during the call.
    explicit TDocumentPipe(std::function<void(const TScannedDocument&)> write);
    // Stops the writing thread, dropping what it has not written yet, unless
    // Close has run.
    ~TDocumentPipe();
    TDocumentPipe(const TDocumentPipe&) = delete;
    TDocumentPipe& operator=(const TDocumentPipe&) = delete;

    // Copies the document for writing. Rethrows what `write` threw for an
    // earlier document (the pipe is then of no further use).
    void Add(const TScannedDocument& document);

    // Waits until every document is written and the thread has ended; rethrows
    // what `write` threw.
    void Close();

  private:
    struct TBatch;
    void handOver();
    void run();
    void stop();

    std::function<void(const TScannedDocument&)> write_;
    std::unique_ptr<TBatch> filling_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<TBatch>> full_;
    std::vector<std::unique_ptr<TBatch>> free_;
    std::size_t batches_ = 0;  // made so far, in flight or free
    bool closing_ = false;     // no more batches will come
    bool abandoned_ = false;   // drop everything and end
    std::exception_ptr failure_;
    std::thread thread_;
};
