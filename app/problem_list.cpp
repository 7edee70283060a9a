/*
 * Counts every problem by kind but keeps copies of only the first limit_ of them; Clear also frees
 * the list's memory.
 */
#include "app/problem_list.h"

namespace ov {

void ProblemList::AddProblem(const Problem& problem)
{
    if (problem.kind == ProblemKind::Error)
        ++errors_;
    else
        ++warnings_;
    if (listed_.size() < limit_)
        listed_.push_back(problem);
}

void ProblemList::Clear()
{
    listed_.clear();
    listed_.shrink_to_fit();
    errors_ = 0;
    warnings_ = 0;
}

} // namespace ov
