#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kyrin {

/// One point of an Allan deviation curve: averaging time, deviation (in the series' units) and
/// the number of averages it came from (m samples each).
struct AllanPoint {
    double tau = 0.0;
    double deviation = 0.0;
    int64_t m = 0;
};

/// The overlapping Allan deviation of a series sampled every `period` seconds, at the octave
/// averaging times m = 1, 2, 4, ... samples while m does not exceed a tenth of the series.
std::vector<AllanPoint> OverlappingAllanDeviation(std::span<const float> values, double period);

/// The white-noise coefficient N (units times sqrt(s): the deviation the -1/2 slope line has at
/// 1 s), fitted over the points before the curve's minimum whose local slope is near -1/2, the
/// short averaging times weighing most (their estimates are the surest). Nothing when the
/// curve has no such region.
std::optional<double> WhiteNoiseCoefficient(const std::vector<AllanPoint>& curve);

/// The lowest point of the curve (nothing for an empty curve): bias instability is its
/// deviation divided by 0.664.
std::optional<AllanPoint> CurveMinimum(const std::vector<AllanPoint>& curve);

inline constexpr double BiasInstabilityFactor = 0.664;

}  // namespace kyrin
