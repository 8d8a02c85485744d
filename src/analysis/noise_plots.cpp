#include "analysis/noise_plots.h"

#include <cmath>

namespace kyrin {

namespace {

// The unit shared by every channel, or a neutral word when they differ.
std::string CommonUnit(const RecordNoise& noise) {
    std::string unit;
    for (const ChannelNoise& c : noise.channels) {
        if (unit.empty()) unit = c.unit;
        if (c.unit != unit) return "channel units";
    }
    return unit;
}

PlotSeries SeriesFor(const ChannelNoise& c) {
    PlotSeries s;
    s.name = std::string(c.channel->valueHeading) + " (" + c.unit + ")";
    s.colour = c.channel->row - 1;  // the channel's box number: the same colour in every plot
    return s;
}

}  // namespace

LogLogPlot AllanPlot(const std::string& fileName, const RecordNoise& noise) {
    LogLogPlot plot{"Allan deviation, " + fileName,
                    "Averaging time (s)",
                    "Allan deviation (" + CommonUnit(noise) + ")",
                    {}};
    for (const ChannelNoise& c : noise.channels) {
        PlotSeries s = SeriesFor(c);
        s.markers = true;
        for (const AllanPoint& p : c.allan) s.points.push_back({p.tau, p.deviation});
        plot.series.push_back(std::move(s));
    }
    return plot;
}

std::vector<PlotPoint> DensityPoints(const PowerSpectrum& spectrum, int bandsPerDecade) {
    std::vector<PlotPoint> points;
    // Bin 0 has no place on a log axis; the Nyquist bin holds half a band's power.
    const size_t bins = spectrum.power.size() - 1;
    if (spectrum.power.size() < 3) return points;
    const double step = std::pow(10.0, 1.0 / bandsPerDecade);
    size_t k = 1;
    while (k < bins) {
        // The band from bin k up to (not including) the first bin at step times its frequency.
        const size_t end = std::max(k + 1, static_cast<size_t>(std::ceil(static_cast<double>(k) * step)));
        double power = 0.0, frequency = 0.0;
        size_t n = 0;
        for (size_t j = k; j < std::min(end, bins); ++j, ++n) {
            power += spectrum.power[j];
            frequency += static_cast<double>(j) * spectrum.binHz;
        }
        points.push_back({frequency / static_cast<double>(n), std::sqrt(power / static_cast<double>(n))});
        k = end;
    }
    return points;
}

LogLogPlot SpectrumPlot(const std::string& fileName, const RecordNoise& noise) {
    LogLogPlot plot{"Noise spectral density, " + fileName,
                    "Frequency (Hz)",
                    "Noise density (" + CommonUnit(noise) + "/\u221AHz)",
                    {}};
    for (const ChannelNoise& c : noise.channels) {
        PlotSeries s = SeriesFor(c);
        s.points = DensityPoints(c.spectrum);
        plot.series.push_back(std::move(s));
    }
    return plot;
}

}  // namespace kyrin
