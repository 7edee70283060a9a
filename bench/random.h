// The benchmarks' generator of pseudo-random numbers: xorshift64, the same
// numbers on every run for a seed, so that the data and the figures measured
// on it can be compared from run to run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ov::bench {

struct Random {
    std::uint64_t s; // never 0
    std::uint64_t Next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
    template <class T, std::size_t N> const T& Pick(const T (&a)[N]) { return a[Below(N)]; }
};

} // namespace ov::bench
