/*
 * Ranks the words of one text: Add records each spelling at its position, grouping spellings that
 * fold to one case-less form; Best gives each group a rank from its first position and count and
 * keeps the best maxWords groups; Clear readies the object for the next text. Lower ranks are
 * better.
 */
#include "catalogue/ScanContentRank.h"

#include <algorithm>

#include "text/AsciiCase.h"
#include "text/Utf8Case.h"

std::uint8_t ContentRank(std::size_t firstPosition, std::size_t occurrences) {
    const std::size_t p = firstPosition;
    // Position 0 gives 0, 100 gives 25, growing toward 49; the cap keeps 50 * p from overflowing.
    // One occurrence gives 49, two 32, 97 give 1; position 100 seen once ranks 74.
    const std::size_t positionTerm = p >= 1000000 ? 49 : 50 * p / (p + 100);
    const std::size_t frequencyTerm = std::min<std::size_t>(49, 98 / (occurrences + 1));
    return static_cast<std::uint8_t>(positionTerm + frequencyTerm);
}

void TContentRanking::Clear() {
    // A map keeps its buckets when cleared, and clearing walks them all: after a
    // very large file, start afresh so small files stay cheap.
    constexpr std::size_t kKeptBuckets = 1 << 16;
    if (folded_.bucket_count() > kKeptBuckets) {
        TIndex().swap(folded_);
        TIndex().swap(spellings_);
    } else {
        folded_.clear();
        spellings_.clear();
    }
    spellingOrder_.clear();
    stats_.clear();
}

void TContentRanking::Add(std::string_view word, std::size_t position) {
    // Compounds and addresses come after their parts, with their first part's
    // position: a word's first position is the least seen.
    const auto count = [&](TStat& s) {
        ++s.occurrences;
        s.firstPosition = std::min(s.firstPosition, position);
    };
    // A spelling seen before counts for its group at once, without folding.
    if (const auto it = spellings_.find(word); it != spellings_.end()) {
        count(stats_[it->second]);
        return;
    }
    if (std::all_of(word.begin(), word.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        fold_.assign(word);
        for (char& c : fold_) c = AsciiToLower(c);
    } else {
        fold_ = Utf8FoldCase(word);
    }
    std::uint32_t index;
    if (const auto it = folded_.find(fold_); it != folded_.end()) {
        index = it->second;
        count(stats_[index]);
    } else {
        index = static_cast<std::uint32_t>(stats_.size());
        // order is the group's first appearance, the last tie-break in Best.
        stats_.push_back({position, 1, index, 0, false});
        folded_.emplace(fold_, index);
    }
    // Each new spelling is kept in first-seen order; pointers into the map stay valid as it grows,
    // since unordered_map does not move its elements on rehash.
    spellingOrder_.push_back(&*spellings_.emplace(word, index).first);
}

void TContentRanking::Best(std::size_t maxWords, std::vector<TRankedWord>& out) {
    out.clear();
    std::vector<std::uint32_t> order(stats_.size());
    for (std::uint32_t i = 0; i < stats_.size(); ++i) {
        TStat& s = stats_[i];
        s.rank = ContentRank(s.firstPosition, s.occurrences);
        s.chosen = true;
        order[i] = i;
    }
    // With more groups than maxWords, nth_element puts the maxWords lowest ranks first, ties going
    // to the earlier first position, then the earlier group.
    if (order.size() > maxWords) {
        const auto better = [&](std::uint32_t a, std::uint32_t b) {
            const TStat &x = stats_[a], &y = stats_[b];
            if (x.rank != y.rank) return x.rank < y.rank;
            if (x.firstPosition != y.firstPosition) return x.firstPosition < y.firstPosition;
            return x.order < y.order;
        };
        std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(maxWords),
                         order.end(), better);
        for (std::size_t k = maxWords; k < order.size(); ++k) stats_[order[k]].chosen = false;
    }
    // Every spelling of a chosen group is given, in first-seen order, with the group's rank, so
    // out can hold more than maxWords entries.
    for (const auto* spelling : spellingOrder_) {
        const TStat& s = stats_[spelling->second];
        if (s.chosen) out.push_back({spelling->first, s.rank});
    }
}
