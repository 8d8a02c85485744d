#include "analysis/noise_plots.h"

#include <gtest/gtest.h>

#include <regex>

#include "analysis/svg_plot.h"

namespace kyrin {
namespace {

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string DecadeLabel(int exponent) {
    return ">10<tspan dy=\"-6\" font-size=\"10\">" + std::to_string(exponent) + "</tspan>";
}

TEST(SvgPlot, AxesSpanWholeDecadesAroundThePointsEachLabelled) {
    LogLogPlot plot{"Allan deviation", "tau (s)", "deviation", {}};
    plot.series.push_back({"X Gryo (deg/s)", 1, {{0.003, 0.5}, {0.3, 0.05}, {40, 0.0002}}, true});
    const std::string svg = RenderLogLogSvg(plot);
    EXPECT_TRUE(svg.starts_with("<?xml"));
    EXPECT_TRUE(svg.ends_with("</svg>\n"));
    // x from 10^-3 to 10^2 (five decades, six labels), y from 10^-4 to 10^0.
    for (int e = -3; e <= 2; ++e) EXPECT_NE(svg.find(DecadeLabel(e)), std::string::npos) << e;
    for (int e = -4; e <= 0; ++e) EXPECT_NE(svg.find(DecadeLabel(e)), std::string::npos) << e;
    EXPECT_EQ(Count(svg, ">10<tspan"), 6 + 5);
    EXPECT_EQ(svg.find(DecadeLabel(-5)), std::string::npos);
    EXPECT_EQ(svg.find(DecadeLabel(3)), std::string::npos);
    EXPECT_EQ(Count(svg, "<circle"), 3);
    EXPECT_NE(svg.find("tau (s)"), std::string::npos);
}

TEST(SvgPlot, EachSeriesHasItsColourAndLegendAndUnplottablePointsAreLeftOut) {
    LogLogPlot plot{"t", "x", "y", {}};
    plot.series.push_back({"Power V (V)", 0, {{1, 1}, {2, 0}, {3, -1}, {4, 2}}, false});
    plot.series.push_back({"a<b & \"c\"", 3, {{1, 3}, {2, 4}}, false});
    const std::string svg = RenderLogLogSvg(plot);
    EXPECT_EQ(Count(svg, "<polyline"), 2);
    EXPECT_NE(svg.find("stroke=\"" + PlotColour(0) + "\""), std::string::npos);
    EXPECT_NE(svg.find("stroke=\"" + PlotColour(3) + "\""), std::string::npos);
    EXPECT_NE(PlotColour(0), PlotColour(3));
    EXPECT_NE(svg.find(">Power V (V)</text>"), std::string::npos);
    EXPECT_NE(svg.find(">a&lt;b &amp; &quot;c&quot;</text>"), std::string::npos);
    // The first series keeps two of its four points.
    const std::regex first("<polyline[^>]*stroke=\"" + PlotColour(0) + "\"[^>]*points=\"([^\"]*)\"");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg, m, first));
    EXPECT_EQ(Count(m[1].str(), ","), 2);

    plot.series.push_back({"Temp (degC)", 10, {{1, 0}, {2, 0}}, false});  // constant: no deviation
    EXPECT_NE(RenderLogLogSvg(plot).find(">Temp (degC), not plotted</text>"), std::string::npos);
    EXPECT_NE(RenderLogLogSvg({"t", "x", "y", {}}).find("no data to plot"), std::string::npos);
}

TEST(NoisePlots, DensityBandsAverageThePowerOnALogScale) {
    PowerSpectrum s{0.5, std::vector<double>(4097, 4e-4), 1};
    const std::vector<PlotPoint> points = DensityPoints(s, 20);
    // Bins 1 to 4095 span 3.6 decades: fewer than 20 bands a decade at the bottom, where a band
    // holds a single bin, each at the flat level's root.
    EXPECT_GT(points.size(), 50u);
    EXPECT_LT(points.size(), 120u);
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].y, 0.02, 1e-12);
        if (i > 0) {
            EXPECT_GT(points[i].x, points[i - 1].x);
        }
    }
    EXPECT_DOUBLE_EQ(points.front().x, 0.5);
    EXPECT_LE(points.back().x, 2048.0);
}

TEST(NoisePlots, OnePlotSeriesPerChannelInTheChannelsColour) {
    RecordNoise noise;
    ChannelNoise x;
    x.channel = &DatalogChannels[1];  // X Gyro
    x.unit = "deg/s";
    x.allan = {{0.01, 0.1, 1}, {0.02, 0.07, 2}};
    ChannelNoise t = x;
    t.channel = &DatalogChannels[10];  // Temperature
    t.unit = "degC";
    noise.channels = {x, t};
    const LogLogPlot allan = AllanPlot("DATALOG_1.csv", noise);
    EXPECT_EQ(allan.title, "Allan deviation, DATALOG_1.csv");
    EXPECT_EQ(allan.yLabel, "Allan deviation (channel units)");
    ASSERT_EQ(allan.series.size(), 2u);
    EXPECT_EQ(allan.series[0].name, "X Gryo (deg/s)");
    EXPECT_EQ(allan.series[0].colour, 1);
    EXPECT_EQ(allan.series[1].colour, 10);
    EXPECT_EQ(allan.series[0].points.size(), 2u);
    noise.channels.pop_back();
    EXPECT_EQ(SpectrumPlot("DATALOG_1.csv", noise).yLabel, "Noise density (deg/s/\u221AHz)");
}

}  // namespace
}  // namespace kyrin
