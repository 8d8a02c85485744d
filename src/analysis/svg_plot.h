#pragma once

#include <string>
#include <vector>

namespace kyrin {

struct PlotPoint {
    double x = 0.0;
    double y = 0.0;
};

/// One curve: its legend text, its colour (an index into the plot palette, so a channel keeps
/// its colour from plot to plot) and its points. Points that a log axis cannot show (zero,
/// negative, not finite) are left out.
struct PlotSeries {
    std::string name;
    int colour = 0;
    std::vector<PlotPoint> points;
    bool markers = false;  // a dot at every point
};

struct LogLogPlot {
    std::string title;
    std::string xLabel;
    std::string yLabel;
    std::vector<PlotSeries> series;
};

/// The colour of palette index `colour` ("#1f77b4"), twelve distinct ones repeating.
std::string PlotColour(int colour);

/// A standalone SVG document: log-log axes spanning whole decades around the points, each decade
/// labelled as a power of ten, grid lines at the decades and their multiples, every series as a
/// line in its colour and a legend beside the plot.
std::string RenderLogLogSvg(const LogLogPlot& plot);

}  // namespace kyrin
