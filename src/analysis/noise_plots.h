#pragma once

#include <string>

#include "analysis/noise_analysis.h"
#include "analysis/svg_plot.h"

namespace kyrin {

/// The Allan deviation curves of a record's channels, one colour per channel.
LogLogPlot AllanPlot(const std::string& fileName, const RecordNoise& noise);

/// The noise spectral densities (the root of the power spectra) of a record's channels,
/// averaged into bands of equal width on the log axis so the curves stay legible.
LogLogPlot SpectrumPlot(const std::string& fileName, const RecordNoise& noise);

/// The points of a spectrum's density for a plot: bins 1 to below the Nyquist frequency averaged (in power)
/// into bands of `bandsPerDecade` per decade of frequency.
std::vector<PlotPoint> DensityPoints(const PowerSpectrum& spectrum, int bandsPerDecade = 40);

}  // namespace kyrin
