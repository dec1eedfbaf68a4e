#include "query/OutcomeMerger.h"

#include <algorithm>
#include <utility>

#include "query/ProblemLog.h"

TOutcomeMerger::TOutcomeMerger(std::int64_t hitLimit, std::size_t hitMemory,
                               const TSearchControl& control)
    : hitLimit_(hitLimit), control_(control) {
    result_.hits.SpillAbove(hitMemory);
}

void TOutcomeMerger::Merge(TIndexOutcome outcome) {
    if (done_) return;
    for (const TIndexProblem& problem : outcome.problems)
        ReportProblem(problem.cause, problem.line);
    if (!outcome.opened) return;

    result_.candidateTotal += outcome.candidates;
    // An index searched with more room than is left now adds only what fits, as
    // it would have found no more had it been searched with this room.
    const std::int64_t room = Room();  // one hit more fits: it ends the search
    const std::size_t taken =
        room < 0 ? 0 : std::min(outcome.hits.size(), static_cast<std::size_t>(room) + 1);
    if (taken > 0) {
        outcome.source.number = number_;
        const THitSource* source = result_.hits.AddSource(std::move(outcome.source));
        for (std::size_t i = 0; i < taken; ++i) {
            TSearchHit& hit = outcome.hits[i];
            hit.source = source;
            result_.hits.Add(std::move(hit));
        }
        found_ += static_cast<std::int64_t>(taken);
        outcome.snapshot->CloseFiles();
        indexes_->Add(source->dirName, outcome.snapshot);
    }
    // A full list ends the search without a look at the control.
    if (found_ > hitLimit_ || outcome.stopped || control_.ShouldStop()) {
        result_.stopped = outcome.stopped || (found_ <= hitLimit_);
        done_ = true;
        return;
    }
    ++number_;
}

TSearchResult TOutcomeMerger::Finish() {
    const std::size_t limit = hitLimit_ < 0 ? 0 : static_cast<std::size_t>(hitLimit_);
    result_.hits.CutTo(limit);
    result_.indexes = std::move(indexes_);
    return std::move(result_);
}
