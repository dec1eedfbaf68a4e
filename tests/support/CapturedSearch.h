#pragma once
// One search whose problem lines are captured instead of reported, for tests
// that compare whole runs.

#include <string>
#include <vector>

#include "query/ProblemLog.h"
#include "query/TIndexerFinder.h"

struct TCapturedSearch {
    TSearchResult result;
    std::vector<std::string> problems;
};

inline TCapturedSearch SearchCapturingProblems(const TSearchOptions& options,
                                               const std::string& query) {
    TCapturedSearch run;
    ResetProblemReports();
    SetProblemSink([&run](const std::string& line) { run.problems.push_back(line); });
    run.result = TIndexerFinder(options).Search(query);
    SetProblemSink(nullptr);
    ResetProblemReports();
    return run;
}
