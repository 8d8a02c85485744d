#include "analysis/noise_plots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "analysis/svg_plot.h"

namespace kyrin {
namespace {

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

LogLogPlot Plot(const std::string& title = "t", const std::string& x = "x", const std::string& y = "y") {
    LogLogPlot plot;
    plot.title = title;
    plot.xLabel = x;
    plot.yLabel = y;
    return plot;
}

PlotSeries Series(const std::string& name, int colour, std::vector<PlotPoint> points) {
    PlotSeries s;
    s.name = name;
    s.colour = colour;
    s.points = std::move(points);
    return s;
}

std::string DecadeLabel(int exponent) {
    return ">10<tspan dy=\"-6\" font-size=\"10\">" + std::to_string(exponent) + "</tspan>";
}

TEST(SvgPlot, AxesSpanWholeDecadesAroundThePointsEachLabelled) {
    LogLogPlot plot = Plot("Allan deviation", "tau (s)", "deviation");
    plot.series.push_back(Series("X Gryo (deg/s)", 1, {{0.003, 0.5}, {0.3, 0.05}, {40, 0.0002}}));
    plot.series.back().markers = true;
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
    LogLogPlot plot = Plot();
    plot.series.push_back(Series("Power V (V)", 0, {{1, 1}, {2, 0}, {3, -1}, {4, 2}}));
    plot.series.push_back(Series("a<b & \"c\"", 3, {{1, 3}, {2, 4}}));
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

    plot.series.push_back(Series("Temp (degC)", 10, {{1, 0}, {2, 0}}));
    plot.series.back().gap = "constant";
    EXPECT_NE(RenderLogLogSvg(plot).find(">Temp (degC), not plotted: constant</text>"), std::string::npos);
    EXPECT_NE(RenderLogLogSvg(Plot()).find("no data to plot"), std::string::npos);
}

// The number of a numeric attribute, e.g. width="860.00".
double Attribute(const std::string& svg, const std::string& name) {
    const size_t at = svg.find(" " + name + "=\"");
    return at == std::string::npos ? -1 : std::stod(svg.substr(at + name.size() + 3));
}

TEST(SvgPlot, TheLegendStaysInThePictureHoweverLongOrManyItsLines) {
    LogLogPlot plot = Plot();
    const std::string longName(120, 'W');
    plot.series.push_back(Series(longName, 0, {{1, 0}}));
    plot.series.back().gap = "not finite";
    for (int i = 0; i < 40; ++i) plot.series.push_back(Series("s", i, {{1, 1}, {2, 2}}));
    const std::string svg = RenderLogLogSvg(plot);
    // Every legend line is given its length, and ends inside the picture.
    const double width = Attribute(svg, "width");
    EXPECT_GE(Attribute(svg, "height"), 60 + 20 * 41);
    const std::regex text("<text x=\"([0-9.]+)\"[^>]*textLength=\"([0-9.]+)\"[^>]*>([^<]*)</text>");
    int lines = 0;
    for (auto m = std::sregex_iterator(svg.begin(), svg.end(), text); m != std::sregex_iterator();
         ++m, ++lines) {
        EXPECT_LE(std::stod((*m)[1]) + std::stod((*m)[2]), width) << (*m)[3];
        EXPECT_GE(std::stod((*m)[2]), 6.0 * (*m)[3].str().size()) << (*m)[3];
    }
    EXPECT_EQ(lines, 41);
    EXPECT_NE(svg.find(">" + longName + ", not plotted: not finite</text>"), std::string::npos);
}

TEST(SvgPlot, ErrorBarsGuidesMarkersAndTheBandAreDrawn) {
    LogLogPlot plot = Plot();
    plot.series.push_back(Series("a", 2, {{1, 1}, {10, 0.3}}));
    plot.series.back().low = {0.9, 0.2};
    plot.series.back().high = {1.1, 0.5};
    plot.guides.push_back({2, {1, 1}, {100, 0.1}});
    plot.markers.push_back({2, {1, 1}, "N 1", false});
    plot.markers.push_back({2, {10, 0.3}, "B < 0.45", true});
    plot.bandFrom = 2;
    plot.bandTo = 5;
    plot.bandName = "band";
    plot.notes = {"note one"};
    const std::string svg = RenderLogLogSvg(plot);
    EXPECT_EQ(Count(svg, "h6\" stroke="), 2);  // one bar per point
    EXPECT_EQ(Count(svg, "stroke-dasharray"), 1);
    EXPECT_EQ(Count(svg, "r=\"6\""), 1);
    EXPECT_EQ(Count(svg, "l-6 10z"), 1);  // the bound's triangle
    EXPECT_NE(svg.find(">B &lt; 0.45</text>"), std::string::npos);
    EXPECT_NE(svg.find("fill=\"#fff3c4\""), std::string::npos);
    EXPECT_NE(svg.find(">band</text>"), std::string::npos);
    EXPECT_NE(svg.find(">note one</text>"), std::string::npos);
    // The bars widen the axis: 0.2 needs the decade below 10^0... and 1.1 the one above.
    EXPECT_NE(svg.find(DecadeLabel(-1)), std::string::npos);
    EXPECT_NE(svg.find(DecadeLabel(1)), std::string::npos);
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

ChannelNoise Channel(int16_t row, const std::string& unit) {
    ChannelNoise c;
    c.channel = &DatalogChannels[static_cast<size_t>(row - 1)];
    c.unit = unit;
    c.group = UnitGroupOf(row);
    c.allan = {{0.01, 0.1, 1, 99, 0.09, 0.11, 100},
               {0.02, 0.07, 2, 97, 0.06, 0.08, 50},
               {0.04, 0.06, 4, 93, 0.05, 0.07, 25}};
    c.spectrum = PowerSpectrum{0.5, std::vector<double>(65, 4e-4), 8};
    c.density = DensityBand{3.2, 12.8, 0.02, 0.02};
    return c;
}

TEST(NoisePlots, OnePlotOfEachKindPerUnitGroupInTheChannelsColours) {
    RecordNoise noise;
    ChannelNoise x = Channel(XGYRO_OUT, "deg/s");
    x.model[NoiseTerm::RandomWalk] = CurveReading{0.01, 0.009, 0.011, 0.01, 0.02, false};
    x.model[NoiseTerm::BiasInstability] = CurveReading{0.05, 0.04, 0.06, 0.04, 0.04, false};
    x.randomWalk = CurveReading{0.01, 0.009, 0.011, 0.01, 0.02, false};
    x.biasInstability = CurveReading{0.09, 0.08, 0.1, 0.04, 0.04, true};
    x.tones = {{6.0, 20.0}};
    ChannelNoise z = Channel(ZACCL_OUT, "g");
    ChannelNoise t = Channel(TEMP_OUT, "degC");
    t.allanGap = t.densityGap = PlotGap::Constant;
    ChannelNoise v = Channel(SUPPLY_OUT, "V");
    v.allanGap = v.densityGap = PlotGap::TooShort;
    noise.channels = {v, x, z, t};
    const std::vector<GroupPlots> plots = NoisePlots("DATALOG_1.csv", noise);
    ASSERT_EQ(plots.size(), 3u);
    EXPECT_EQ(plots[0].group, UnitGroup::Gyroscopes);
    EXPECT_EQ(plots[1].group, UnitGroup::Accelerometers);
    EXPECT_EQ(plots[2].group, UnitGroup::Other);
    EXPECT_EQ(plots[0].allan.title, "Allan deviation, DATALOG_1.csv, gyroscopes");
    EXPECT_EQ(plots[0].allan.yLabel, "Allan deviation (deg/s)");
    EXPECT_EQ(plots[0].density.yLabel, "Noise density (deg/s/\u221AHz)");
    EXPECT_EQ(plots[2].allan.yLabel, "Allan deviation (V, degC)");

    const LogLogPlot& gyro = plots[0].allan;
    ASSERT_EQ(gyro.series.size(), 1u);
    EXPECT_EQ(gyro.series[0].name, "X Gryo (deg/s)");
    EXPECT_EQ(gyro.series[0].colour, 1);
    EXPECT_EQ(gyro.series[0].low, (std::vector<double>{0.09, 0.06, 0.05}));
    // Guides through N (-1/2) and B (flat at 0.664 B) across the curve's averaging times.
    ASSERT_EQ(gyro.guides.size(), 2u);
    EXPECT_NEAR(gyro.guides[0].from.y, 0.01 / std::sqrt(0.01), 1e-12);
    EXPECT_NEAR(gyro.guides[0].to.y, 0.01 / std::sqrt(0.04), 1e-12);
    EXPECT_NEAR(gyro.guides[1].from.y, 0.664 * 0.05, 1e-12);
    ASSERT_EQ(gyro.markers.size(), 2u);
    EXPECT_EQ(gyro.markers[0].at.x, 1.0);  // N at 1 s
    EXPECT_TRUE(gyro.markers[1].bound);

    const LogLogPlot& density = plots[0].density;
    EXPECT_EQ(density.bandFrom, 3.2);
    EXPECT_EQ(density.bandTo, 12.8);
    ASSERT_EQ(density.markers.size(), 1u);
    EXPECT_EQ(density.markers[0].at.x, 6.0);  // the tone, on the drawn curve
    EXPECT_NEAR(density.markers[0].at.y, 0.02, 1e-12);

    const std::string other = RenderLogLogSvg(plots[2].allan);
    EXPECT_NE(other.find(">Power V (V), not plotted: too short</text>"), std::string::npos);
    EXPECT_NE(other.find(">Temp (degC), not plotted: constant</text>"), std::string::npos);
}

}  // namespace
}  // namespace kyrin
