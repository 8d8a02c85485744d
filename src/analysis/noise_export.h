#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/noise_analysis.h"

namespace kyrin {

/// The analysis of one file, under the name it is shown with.
struct FileNoise {
    std::string fileName;
    RecordNoise noise;
};

/// The Allan curve as comma-separated lines under a heading: averaging time, deviation, its
/// 68 % bounds and the number of squared differences the point sums.
std::string AllanCurveCsv(const ChannelNoise& channel);

/// The density (the root of the power) at every bin from the first above 0 to the Nyquist
/// frequency, as comma-separated lines under a heading.
std::string DensityCsv(const ChannelNoise& channel);

/// "X_Gryo": a channel's heading as a part of a file name.
std::string ChannelFileName(const DatalogChannel& channel);

/// The table and the fitted model of every file as one JSON document (figures that could not
/// be had are null).
std::string NoiseJson(const std::vector<FileNoise>& files);

/// The IMU noise file that calibration and visual-inertial packages read: the white-noise
/// densities and random walks of the gyroscopes (rad/s/sqrt(Hz), rad/s^2/sqrt(Hz)) and of the
/// accelerometers (m/s^2/sqrt(Hz), m/s^3/sqrt(Hz)), the worst axis of each, every axis in a
/// comment, and the update rate in Hz. Nothing, with `error` set, for files in LSB's or without
/// both a gyroscope and an accelerometer with figures.
std::optional<std::string> ImuNoiseYaml(const std::vector<FileNoise>& files, std::string& error);

/// Standard gravity, m/s^2 per g.
inline constexpr double StandardGravity = 9.80665;

}  // namespace kyrin
