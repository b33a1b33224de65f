#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

// Figures of a run's timed samples, for a benchmark's counters.
namespace Bench {

// The middle sample (the upper one of an even count); 0 without samples.
inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

inline double Worst(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

} // namespace Bench
