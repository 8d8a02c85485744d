#include "analysis/allan_deviation.h"

#include <algorithm>
#include <cmath>

namespace kyrin {

std::vector<AllanPoint> OverlappingAllanDeviation(std::span<const float> values, double period) {
    std::vector<AllanPoint> curve;
    const size_t n = values.size();
    if (n < 10 || !(period > 0.0)) return curve;
    double mean = 0.0;
    for (float v : values) mean += v;
    mean /= static_cast<double>(n);
    const float* y = values.data();

    for (size_t m = 1; m <= n / 10; m *= 2) {
        // Two adjacent windows of m samples slide along the series; their sums (of the
        // deviations from the mean, so they stay small) change by one sample at each end.
        double first = 0.0, second = 0.0;
        for (size_t k = 0; k < m; ++k) {
            first += y[k] - mean;
            second += y[k + m] - mean;
        }
        const size_t terms = n - 2 * m + 1;
        double sum = 0.0;
        for (size_t i = 0;; ++i) {
            const double d = second - first;
            sum += d * d;
            if (i + 1 == terms) break;
            first += static_cast<double>(y[i + m]) - y[i];
            second += static_cast<double>(y[i + 2 * m]) - y[i + m];
        }
        const double md = static_cast<double>(m);
        const double variance = sum / (2.0 * md * md * static_cast<double>(terms));
        curve.push_back({md * period, std::sqrt(variance), static_cast<int64_t>(m)});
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
