#include "analysis/channel_statistics.h"

#include <algorithm>
#include <cmath>

namespace kyrin {

SeriesStatistics ComputeStatistics(std::span<const float> values, double origin) {
    SeriesStatistics s;
    if (values.empty()) return s;
    s.count = static_cast<int64_t>(values.size());
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    s.min = origin + *lo;
    s.max = origin + *hi;
    // Two passes: the deviations from the mean keep their precision when the mean is large.
    double sum = 0.0;
    for (float v : values) sum += v;
    const double mean = sum / static_cast<double>(s.count);
    s.mean = origin + mean;
    double squares = 0.0;
    for (float v : values) squares += (v - mean) * (v - mean);
    if (s.count > 1) s.stddev = std::sqrt(squares / static_cast<double>(s.count - 1));
    return s;
}

}  // namespace kyrin
