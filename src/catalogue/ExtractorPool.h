#pragma once
// Several document workers (ExtractorProcess.h) reading at once, so that a scan
// of many documents keeps every processor busy. Documents are received in the
// order they were sent: the caller keeps the tree's order without bookkeeping.
// A worker is started on the first document it gets.

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/ExtractorProcess.h"

class TExtractorPool {
  public:
    // `size` workers running `worker`, each document allowed `timeout`.
    TExtractorPool(const std::string& worker, std::chrono::milliseconds timeout, std::size_t size);

    // Every worker reads a document: receive the oldest before sending another.
    bool Full() const { return order_.size() == workers_.size(); }
    // Documents sent and not yet received.
    std::size_t Pending() const { return order_.size(); }

    // Hands a document to an idle worker (not Full). Throws std::system_error
    // when that worker cannot be started.
    void Send(int fd, EDocumentFormat format, std::size_t maxBytes, unsigned archiveDepth);
    // The text of the oldest document sent and not received (Pending() > 0).
    // Throws EExtractFailed for that document.
    std::string ReceiveOldest();

  private:
    std::vector<std::unique_ptr<TExtractorProcess>> workers_;
    std::deque<std::size_t> order_;  // busy workers, oldest document first
};

// One worker per processor online, at least 1.
std::size_t DefaultExtractorCount();
