#pragma once

#include <cstdint>
#include <span>

namespace kyrin {

/// Count, mean, standard deviation (n - 1 in the denominator; 0 for a single value), minimum and
/// maximum of a series; all zero for an empty one.
struct SeriesStatistics {
    int64_t count = 0;
    double mean = 0.0;
    double stddev = 0.0;
    double min = 0.0;
    double max = 0.0;
};

/// The statistics of the values origin + values[i] (the series kept relative to its first value).
SeriesStatistics ComputeStatistics(std::span<const float> values, double origin = 0.0);

}  // namespace kyrin
