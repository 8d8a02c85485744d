#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace kyrin {

/// One point of an Allan deviation curve: averaging time, deviation (in the series' units), the
/// number of averages m of each window, the number of squared differences the estimate sums,
/// and its 68 % confidence interval from the estimator's equivalent degrees of freedom.
struct AllanPoint {
    double tau = 0.0;
    double deviation = 0.0;
    int64_t m = 0;
    int64_t terms = 0;
    double lower = 0.0;
    double upper = 0.0;
    double freedom = 0.0;  // equivalent degrees of freedom of the variance estimate
};

/// The overlapping Allan deviation of a series sampled every `period` seconds, at the octave
/// averaging times m = 1, 2, 4, ... samples while m does not exceed a tenth of the series, each
/// point with its confidence interval (see AllanConfidence). A stop requested through `stop` ends
/// the curve at the next averaging time (the caller drops it).
std::vector<AllanPoint> OverlappingAllanDeviation(std::span<const float> values, double period,
                                                  std::stop_token stop = {});

/// The power-law noise whose Allan variance goes as tau^mu: what the confidence of a point
/// depends on.
enum class AllanNoiseType {
    WhitePhase,     // mu = -2: quantization
    WhiteRate,      // mu = -1: white noise of the rate (angle or velocity random walk)
    FlickerRate,    // mu = 0: bias instability
    RandomWalkRate  // mu = +1: rate random walk (and steeper)
};

/// The equivalent degrees of freedom of an overlapping Allan variance estimate at m samples per
/// average from `samples` values of noise of `type`.
double AllanDegreesOfFreedom(AllanNoiseType type, int64_t samples, int64_t m);

/// Sets each point's degrees of freedom and 68 % bounds for the noise of `types` (one per point),
/// or, without them, of the curve's local slope around it (quantization only where it opens the
/// curve).
void AllanConfidence(std::vector<AllanPoint>& curve, int64_t samples,
                     const std::vector<AllanNoiseType>* types = nullptr);

/// The value below which a chi-squared variable of `freedom` degrees lies with probability p.
double ChiSquaredQuantile(double p, double freedom);

/// The lower and upper ends of the 68 % interval (probabilities 0.16 and 0.84).
inline constexpr double ConfidenceLow = 0.158655;
inline constexpr double ConfidenceHigh = 0.841345;

/// Bias instability is the flat part of the curve divided by this: sqrt(2 ln 2 / pi).
inline constexpr double BiasInstabilityFactor = 0.664;

}  // namespace kyrin
