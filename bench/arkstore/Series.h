// Timings of one kind of operation across the rounds of a benchmark, with
// the percentiles the benchmarks print.
#pragma once

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

struct Series {
    std::string name;
    std::vector<double> ms;
    // The p-th quantile (0.5: the median), nearest rank.
    double At(double p) const {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5)];
    }
};

}  // namespace bench
