#include "analysis/allan_deviation.h"

#include <algorithm>
#include <cmath>

namespace kyrin {

std::vector<AllanPoint> OverlappingAllanDeviation(std::span<const float> values, double period) {
    std::vector<AllanPoint> curve;
    const int64_t n = static_cast<int64_t>(values.size());
    if (n < 10 || !(period > 0.0)) return curve;
    // The running sum (the phase, in sample periods) of the deviations from the mean: the
    // average of m samples from i is (x[i + m] - x[i]) / m, and the sum stays small.
    double mean = 0.0;
    for (float v : values) mean += v;
    mean /= static_cast<double>(n);
    std::vector<double> x(static_cast<size_t>(n) + 1);
    for (int64_t i = 0; i < n; ++i)
        x[static_cast<size_t>(i) + 1] = x[static_cast<size_t>(i)] + (values[i] - mean);

    for (int64_t m = 1; m <= n / 10; m *= 2) {
        const int64_t terms = n - 2 * m + 1;
        double sum = 0.0;
        const double* p = x.data();
        for (int64_t i = 0; i < terms; ++i) {
            const double d = p[i + 2 * m] - 2.0 * p[i + m] + p[i];
            sum += d * d;
        }
        const double variance =
            sum / (2.0 * static_cast<double>(m) * static_cast<double>(m) * static_cast<double>(terms));
        curve.push_back({static_cast<double>(m) * period, std::sqrt(variance), m});
    }
    return curve;
}

std::optional<AllanPoint> CurveMinimum(const std::vector<AllanPoint>& curve) {
    if (curve.empty()) return std::nullopt;
    return *std::min_element(curve.begin(), curve.end(), [](const AllanPoint& a, const AllanPoint& b) {
        return a.deviation < b.deviation;
    });
}

std::optional<double> WhiteNoiseCoefficient(const std::vector<AllanPoint>& curve) {
    const size_t count = curve.size();
    if (count < 2) return std::nullopt;
    const auto logOf = [&](size_t j) { return std::log(curve[j].deviation); };
    const auto logTau = [&](size_t j) { return std::log(curve[j].tau); };
    for (const AllanPoint& p : curve)
        if (!(p.deviation > 0.0)) return std::nullopt;  // a constant series: no noise to fit

    size_t lowest = 0;
    for (size_t j = 1; j < count; ++j)
        if (curve[j].deviation < curve[lowest].deviation) lowest = j;
    // The -1/2 region lies before the minimum; slopes within a quarter of -1/2 count as in it.
    constexpr double Slope = -0.5;
    constexpr double Tolerance = 0.25;
    double weightedLevel = 0.0;
    double weights = 0.0;
    for (size_t j = 0; j <= lowest; ++j) {
        const size_t a = j == 0 ? 0 : j - 1;
        const size_t b = j + 1 < count ? j + 1 : j;
        const double slope = (logOf(b) - logOf(a)) / (logTau(b) - logTau(a));
        if (std::abs(slope - Slope) > Tolerance) continue;
        const double w = 1.0 / static_cast<double>(curve[j].m);
        weightedLevel += w * (logOf(j) - Slope * logTau(j));  // log of the line's value at 1 s
        weights += w;
    }
    if (weights == 0.0) return std::nullopt;
    return std::exp(weightedLevel / weights);
}

}  // namespace kyrin
