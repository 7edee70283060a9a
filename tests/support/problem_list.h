// A problem sink for tests: keeps every problem it is handed, in order.
#pragma once

#include "extract/problems/problem_report.h"

#include <vector>

class ProblemList : public ov::ProblemSink {
public:
    void AddProblem(const ov::Problem& problem) override { problems.push_back(problem); }
    std::vector<ov::Problem> problems;
};
