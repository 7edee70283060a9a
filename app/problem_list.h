// The problems of the latest run as the desktop program keeps them: the
// first ones in full, every one counted, so that memory stays bounded
// however many problems an extract has.
#pragma once

#include "extract/problems/problem_report.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ov {

// The desktop program lists at most this many problems of one run.
inline constexpr std::size_t kListedProblems = 10000;

class ProblemList final : public ProblemSink {
public:
    // Keeps the first `limit` problems handed to it; counts them all.
    explicit ProblemList(std::size_t limit = kListedProblems) : limit_(limit) {}

    void AddProblem(const Problem& problem) override;
    // Forgets every problem and count.
    void Clear();

    const std::vector<Problem>& Listed() const { return listed_; }
    std::uint64_t Errors() const { return errors_; }
    std::uint64_t Warnings() const { return warnings_; }
    std::uint64_t Total() const { return errors_ + warnings_; }
    // The problems counted but not kept.
    std::uint64_t Unlisted() const { return Total() - listed_.size(); }
    bool Empty() const { return Total() == 0; }

private:
    std::size_t limit_;
    std::vector<Problem> listed_;
    std::uint64_t errors_ = 0;
    std::uint64_t warnings_ = 0;
};

} // namespace ov
