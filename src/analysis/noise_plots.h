#pragma once

#include <string>
#include <vector>

#include "analysis/noise_analysis.h"
#include "analysis/svg_plot.h"

namespace kyrin {

/// The plots of one unit group of a record: its channels' Allan deviation curves (with their
/// 68 % bars, the slope guides through the fitted N, B and K and the readings marked) and their
/// noise densities (with the band of the density figure shaded and its median drawn).
struct GroupPlots {
    UnitGroup group = UnitGroup::Other;
    LogLogPlot allan;
    LogLogPlot density;
};

/// One GroupPlots per unit group the record has channels of, in the order of UnitGroups; each
/// channel in the colour of its box number.
std::vector<GroupPlots> NoisePlots(const std::string& fileName, const RecordNoise& noise);

/// The points of a spectrum's density for a plot: bins 1 to below the Nyquist frequency averaged (in power)
/// into bands of `bandsPerDecade` per decade of frequency.
std::vector<PlotPoint> DensityPoints(const PowerSpectrum& spectrum, int bandsPerDecade = 40);

}  // namespace kyrin
