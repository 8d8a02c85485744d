#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kyrin {

/// A magnetometer sample or a field vector: X, Y, Z in mG.
using FieldVector = std::array<double, 3>;

/// The 26 directions a sphere is binned into: every combination of -1, 0, +1 on the three axes
/// but the centre, named as "+X", "-Y+Z", "+X-Y-Z".
inline constexpr int CoverageBins = 26;

/// Which of the 26 directions the samples point into, seen from a centre.
struct DirectionCoverage {
    std::array<int, CoverageBins> counts{};  // samples per direction
    int visited = 0;                         // directions with at least one sample
    bool still = false;  // the samples hardly moved beyond their noise: nothing counts as visited
    /// Enough to fit an ellipsoid: all six axis directions and most of the others seen.
    bool Sufficient() const;
    /// The names of the directions without a sample, in bin order ("+Z, -X+Z, ...").
    std::string MissingDirections() const;
};

/// The name of direction bin `bin` ("+X", "-X-Y+Z").
std::string DirectionName(int bin);

/// The coverage of `points` around the midpoint of their bounding box, every axis measured in the
/// box's largest half-width, so that samples turned in one plane only leave the other directions
/// empty. Samples in time order whose box is not much wider than their steps from one to the next
/// (a sensor left still, only noise) visit nothing.
DirectionCoverage CoverageAroundBox(std::span<const FieldVector> points);

/// An axis-aligned ellipsoid fitted to raw magnetometer samples: raw = centre + axes * unit
/// direction. The correction that maps it onto a sphere of radius `fieldStrength` is
/// (raw - offset) * scale per axis.
struct EllipsoidFit {
    FieldVector offset{};      // centre, mG (the hard-iron offset)
    FieldVector semiAxes{};    // half-lengths along X, Y, Z, mG
    FieldVector scale{};       // fieldStrength / semiAxis: the soft-iron factor per axis
    double fieldStrength = 0;  // geometric mean of the semi-axes, mG
    double spreadBefore = 0;   // spread of |raw| as a percentage of its mean
    double spreadAfter = 0;    // spread of |corrected| over the samples kept, percentage
    size_t samplesUsed = 0;    // samples kept after outlier rejection
    size_t samplesRejected = 0;
};

/// Spread of the field strength: the standard deviation of |(p - offset) * scale| as a
/// percentage of its mean (0 for fewer than two points).
double FieldSpreadPercent(std::span<const FieldVector> points, const FieldVector& offset = {},
                          const FieldVector& scale = {1.0, 1.0, 1.0});

/// Least squares fit of A x^2 + B y^2 + C z^2 + D x + E y + F z = 1 to `points`, repeated without
/// the samples whose corrected field strength lies more than three robust deviations from the
/// median. Nothing when the points do not determine an ellipsoid (too few, in one plane, or a
/// quadric that is not an ellipsoid); `why` then says which.
std::optional<EllipsoidFit> FitAxisAlignedEllipsoid(std::span<const FieldVector> points,
                                                    std::string* why = nullptr);

}  // namespace kyrin
