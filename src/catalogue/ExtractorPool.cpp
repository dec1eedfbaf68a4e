/*
 * Spreads documents over a fixed set of workers and returns their texts in sending order. Send
 * takes the first idle worker and queues its index; ReceiveOldest pops the front of that queue and
 * waits on that worker.
 */
#include "catalogue/ExtractorPool.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

TExtractorPool::TExtractorPool(const std::string& worker, std::chrono::milliseconds timeout,
                               std::size_t size) {
    // At least one worker, even for a size of 0; none is started here.
    for (std::size_t i = 0; i < std::max<std::size_t>(size, 1); ++i)
        workers_.push_back(std::make_unique<TExtractorProcess>(worker, timeout));
}

void TExtractorPool::Send(int fd, EDocumentFormat format, std::size_t maxBytes,
                          unsigned archiveDepth) {
    for (std::size_t i = 0; i < workers_.size(); ++i) {
        if (workers_[i]->Busy()) continue;
        workers_[i]->Send(fd, format, maxBytes, archiveDepth);
        order_.push_back(i);
        return;
    }
    throw std::logic_error("every document worker is busy");
}

std::string TExtractorPool::ReceiveOldest() {
    if (order_.empty()) throw std::logic_error("no document was sent");
    const std::size_t oldest = order_.front();
    order_.pop_front();
    return workers_[oldest]->Receive();
}

std::size_t DefaultExtractorCount() {
    // hardware_concurrency may return 0 when the count is unknown.
    return std::max(1u, std::thread::hardware_concurrency());
}
