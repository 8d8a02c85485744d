// Signals whose noise figures are known, built here with a seeded generator.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "analysis/allan_deviation.h"
#include "analysis/welch_spectrum.h"

namespace kyrin {
namespace {

constexpr double Rate = 100.0;  // Hz
constexpr double Period = 1.0 / Rate;
constexpr size_t Samples = size_t{1} << 18;  // about 44 minutes

// White noise of one-sided density `density` units/sqrt(Hz) at Rate: its variance is the
// density squared times the bandwidth Rate / 2.
std::vector<float> WhiteNoise(double density, uint64_t seed, size_t n = Samples) {
    std::mt19937_64 generator(seed);
    std::normal_distribution<double> normal(0.0, density * std::sqrt(Rate / 2.0));
    std::vector<float> v(n);
    for (float& x : v) x = static_cast<float>(5.0 + normal(generator));  // a bias does not matter
    return v;
}

// The least-squares slope of log deviation over log tau, for points with m in [from, to].
double LogLogSlope(const std::vector<AllanPoint>& curve, int64_t from, int64_t to) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int n = 0;
    for (const AllanPoint& p : curve) {
        if (p.m < from || p.m > to) continue;
        const double x = std::log(p.tau), y = std::log(p.deviation);
        sx += x, sy += y, sxx += x * x, sxy += x * y, ++n;
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

TEST(AllanDeviation, MatchesAHandComputedCurveAtOctaveTimesUpToATenthOfTheRecord) {
    // +1, -1, ...: single samples differ by 2 (Allan variance 4 / 2), pairs average to 0.
    std::vector<float> alternating(20);
    for (size_t i = 0; i < alternating.size(); ++i) alternating[i] = i % 2 ? -1.0f : 1.0f;
    const std::vector<AllanPoint> curve = OverlappingAllanDeviation(alternating, 0.5);
    ASSERT_EQ(curve.size(), 2u);
    EXPECT_DOUBLE_EQ(curve[0].tau, 0.5);
    EXPECT_NEAR(curve[0].deviation, std::sqrt(2.0), 1e-12);
    EXPECT_DOUBLE_EQ(curve[1].tau, 1.0);
    EXPECT_NEAR(curve[1].deviation, 0.0, 1e-12);

    EXPECT_TRUE(
        OverlappingAllanDeviation(std::vector<float>(9, 1.0f), 1.0).empty());  // m = 1 is beyond a tenth
    EXPECT_EQ(OverlappingAllanDeviation(std::vector<float>(1000, 1.0f), 1.0).back().m, 64);
    EXPECT_TRUE(OverlappingAllanDeviation(std::vector<float>(1000, 1.0f), 0.0).empty());
}

TEST(AllanDeviation, WhiteNoiseFallsWithSlopeMinusHalfThroughItsLevelAtOneSecond) {
    constexpr double Density = 0.01;
    const std::vector<AllanPoint> curve = OverlappingAllanDeviation(WhiteNoise(Density, 1), Period);
    // The line N / sqrt(tau) with N = density / sqrt(2) (one-sided density).
    const double expected = Density / std::sqrt(2.0);
    EXPECT_NEAR(LogLogSlope(curve, 1, 1024), -0.5, 0.02);
    const std::optional<double> n = WhiteNoiseCoefficient(curve);
    ASSERT_TRUE(n);
    EXPECT_NEAR(*n / expected, 1.0, 0.02);
    for (const AllanPoint& p : curve) {
        if (p.m <= 128) {
            EXPECT_NEAR(p.deviation * std::sqrt(p.tau) / expected, 1.0, 0.05) << p.tau;
        }
    }
}

TEST(AllanDeviation, ARandomWalkRisesWithSlopePlusHalfAndHasNoWhiteRegion) {
    std::vector<float> walk = WhiteNoise(0.01, 2);
    double sum = 0.0;
    for (float& x : walk) x = static_cast<float>(sum += x - 5.0);
    const std::vector<AllanPoint> curve = OverlappingAllanDeviation(walk, Period);
    EXPECT_NEAR(LogLogSlope(curve, 8, 2048), 0.5, 0.06);
    EXPECT_FALSE(WhiteNoiseCoefficient(curve));
    EXPECT_EQ(CurveMinimum(curve)->m, 1);
}

TEST(AllanDeviation, TheMinimumAndTheWhiteLevelOfAWhiteCurveWithAFloor) {
    // White noise falling to a flat floor: the minimum lies on the floor, the -1/2 fit before it.
    std::vector<AllanPoint> curve;
    for (int64_t m = 1; m <= 1 << 20; m *= 2) {
        const double tau = 0.01 * static_cast<double>(m);
        curve.push_back({tau, std::max(0.02 / std::sqrt(tau), 0.001 + 1e-8 * tau), m});
    }
    EXPECT_NEAR(*WhiteNoiseCoefficient(curve), 0.02, 1e-9);
    EXPECT_NEAR(CurveMinimum(curve)->deviation, 0.001, 1e-5);
    EXPECT_FALSE(WhiteNoiseCoefficient(std::vector<AllanPoint>(3, {1.0, 0.0, 1})));  // no noise at all
}

TEST(WelchSpectrum, WhiteNoiseIsFlatAtItsDensity) {
    constexpr double Density = 0.01;
    const PowerSpectrum s = WelchSpectrum(WhiteNoise(Density, 3), Period);
    ASSERT_EQ(s.power.size(), 8193u);
    EXPECT_DOUBLE_EQ(s.binHz, Rate / 16384);
    EXPECT_EQ(s.segments, 31);  // (2^18 - 2^14) / 2^13 + 1, overlapping by half
    EXPECT_NEAR(*NoiseDensity(s) / Density, 1.0, 0.02);
    // Flat: each tenth of the band holds the same level.
    for (size_t part = 0; part < 10; ++part) {
        double sum = 0;
        const size_t from = 1 + part * 819, to = from + 819;
        for (size_t k = from; k < to; ++k) sum += s.power[k];
        EXPECT_NEAR(std::sqrt(sum / 819) / Density, 1.0, 0.03) << part;
    }
}

TEST(WelchSpectrum, ASinePeaksAtItsFrequencyWithItsPower) {
    constexpr double Frequency = 12.34, Amplitude = 0.5;
    std::vector<float> v = WhiteNoise(0.001, 4, 100000);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] += static_cast<float>(Amplitude * std::sin(2 * std::numbers::pi * Frequency * i * Period));
    const PowerSpectrum s = WelchSpectrum(v, Period);
    const size_t peak =
        static_cast<size_t>(std::max_element(s.power.begin(), s.power.end()) - s.power.begin());
    EXPECT_NEAR(peak * s.binHz, Frequency, s.binHz);
    // The power in the window's main lobe is the sine's mean square, A^2 / 2.
    double power = 0;
    for (size_t k = peak - 4; k <= peak + 4; ++k) power += s.power[k] * s.binHz;
    EXPECT_NEAR(power / (Amplitude * Amplitude / 2), 1.0, 0.01);
}

TEST(WelchSpectrum, SegmentsOfAPowerOfTwoGiveAtLeastEight) {
    EXPECT_EQ(WelchSegmentLength(63), 0u);
    EXPECT_EQ(WelchSegmentLength(64), 8u);
    EXPECT_EQ(WelchSegmentLength(49676), 4096u);
    EXPECT_EQ(WelchSegmentLength(10000000), 16384u);
    EXPECT_TRUE(WelchSpectrum(std::vector<float>(63, 1.0f), Period).power.empty());
    EXPECT_FALSE(NoiseDensity(PowerSpectrum{}));
}

}  // namespace
}  // namespace kyrin
