/*
 * Keeps one search's hits in a sorted set and tracks an estimate of the memory they take. Once the
 * estimate passes the spill threshold, the held hits are written to a THitSpool as a sorted run
 * and the set starts empty again. From then on EachLine merges the runs with whatever is still
 * held. Positional access goes through a pointer index that is rebuilt lazily after each change.
 */
#include "query/HitList.h"

#include <cstdint>
#include <iterator>

#include "query/HitSpool.h"

namespace {

// About what one hit takes in the tree: its node and its path's own block.
std::size_t heldBytes(const TSearchHit& hit) {
    constexpr std::size_t kNode = sizeof(TSearchHit) + 4 * sizeof(void*);
    constexpr std::size_t kBlock = 2 * sizeof(void*);
    // A capacity above 15 is counted as a heap block of its own: the capacity, the terminator and
    // block overhead. With 8-byte pointers, a capacity of 40 adds 40 + 1 + 16 = 57 bytes.
    const std::size_t path = hit.path.capacity() > 15 ? hit.path.capacity() + 1 + kBlock : 0;
    return kNode + kBlock + path;
}

}  // namespace

THitList::THitList() = default;
THitList::~THitList() = default;
THitList::THitList(THitList&&) noexcept = default;
THitList& THitList::operator=(THitList&&) noexcept = default;

const THitSource* THitList::AddSource(THitSource source) {
    return &sources_.emplace_back(std::move(source));
}

bool THitList::Add(TSearchHit hit) {
    // Measured before the move, which leaves `hit` empty.
    const std::size_t bytes = heldBytes(hit);
    const bool added = hits_.insert(std::move(hit)).second;
    if (!added) return false;
    indexValid_ = false;
    heldBytes_ += bytes;
    // A failed spill turns spilling off, so later adds keep their hits in memory instead of
    // retrying each time.
    if (spillBytes_ > 0 && heldBytes_ > spillBytes_ && !spill()) spillBytes_ = 0;
    return true;
}

THitSpool::TLines THitList::heldLines() const {
    return [this, next = hits_.begin()](std::string& line) mutable {
        if (next == hits_.end()) return false;
        line = HitLineText(*next++);
        return true;
    };
}

bool THitList::spill() {
    if (!spool_) spool_ = THitSpool::Create();
    if (!spool_) return false;
    if (!spool_->AddRun(heldLines())) {
        // With no run written the spool is dropped, so Spilled() stays false and the list goes on
        // as an ordinary in-memory list.
        if (spool_->Runs() == 0) spool_.reset();
        return false;
    }
    hits_.clear();
    index_.clear();
    indexValid_ = true;
    heldBytes_ = 0;
    return true;
}

void THitList::CutTo(std::size_t count) {
    if (Spilled()) {
        // Spilled hits cannot be removed; the limit is applied when EachLine merges the runs.
        spilledLimit_ = std::min(spilledLimit_, count);
        return;
    }
    while (hits_.size() > count) DeleteLast();
}

std::size_t THitList::EachLine(const std::function<void(std::string_view)>& each) {
    if (Spilled()) {
        // The hits held now are the last run; without room for it in the file
        // it is merged from memory.
        if (!hits_.empty() && !spill()) return spool_->Merge(spilledLimit_, each, heldLines());
        return spool_->Merge(spilledLimit_, each);
    }
    for (const TSearchHit& hit : hits_) each(HitLineText(hit));
    return hits_.size();
}

void THitList::DeleteLast() {
    if (hits_.empty()) return;
    hits_.erase(std::prev(hits_.end()));
    // The last hit's pointer is the index's last entry, so an index that was valid stays valid.
    if (indexValid_ && !index_.empty()) index_.pop_back();
}

void THitList::Clear() {
    hits_.clear();
    sources_.clear();
    index_.clear();
    indexValid_ = true;
    heldBytes_ = 0;
    spool_.reset();
    spilledLimit_ = SIZE_MAX;
}

const TSearchHit& THitList::operator[](std::size_t i) const {
    if (!indexValid_) {
        index_.clear();
        index_.reserve(hits_.size());
        for (const TSearchHit& hit : hits_) index_.push_back(&hit);
        indexValid_ = true;
    }
    return *index_[i];
}

std::vector<std::string> THitList::Lines() const {
    std::vector<std::string> lines;
    lines.reserve(hits_.size());
    for (const TSearchHit& hit : hits_) lines.push_back(HitLineText(hit));
    return lines;
}
