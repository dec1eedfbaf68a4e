#include "query/SearchHelpers.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

std::atomic<std::size_t>& freeHelpers() {
    static std::atomic<std::size_t> free = [] {
        const std::size_t processors = std::thread::hardware_concurrency();
        return processors > 1 ? processors - 1 : std::size_t{0};
    }();
    return free;
}

}  // namespace

TSearchHelpers::TSearchHelpers(std::size_t wanted) {
    std::atomic<std::size_t>& free = freeHelpers();
    std::size_t now = free.load();
    std::size_t take = 0;
    do {
        take = std::min(now, wanted);
    } while (take > 0 && !free.compare_exchange_weak(now, now - take));
    count_ = take;
}

TSearchHelpers::~TSearchHelpers() {
    if (count_ > 0) freeHelpers().fetch_add(count_);
}
