#pragma once

#include <string>

#include "analysis/noise_analysis.h"

namespace kyrin {

/// The heading line of the analysis table: tab-separated column names, ending in a line feed.
std::string NoiseTableHeading();

/// One tab-separated line for a channel of the file `fileName`, ending in a line feed; a figure
/// that could not be had is "-".
std::string NoiseTableRow(const std::string& fileName, const ChannelNoise& noise);

}  // namespace kyrin
