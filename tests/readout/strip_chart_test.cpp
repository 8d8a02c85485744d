/*
 * Tests the charts from sample to screen. ChartSweep takes a full set of readings, picks three
 * neighbouring rows from its first row on, and returns the line segments that join each previous
 * point to the new one. It holds the position and the last values between calls, so the order of
 * the Add calls matters. The remaining tests cover the axis labels, the conversion between pixels
 * and chart units, the cursor texts and the trace colours.
 */
#include "readout/strip_chart.h"

#include <gtest/gtest.h>

#include <array>

namespace kyrin {
namespace {

// Rows 2 to 4 get rate, rate + 1 and rate + 2, so mixed-up traces would show; rows 5 to 7 all get
// accel and rows 8 to 10 all get magn.
std::array<float, ChartSampleCount> Samples(float rate, float accel = 0, float magn = 0) {
    std::array<float, ChartSampleCount> s{};
    for (int i = 2; i <= 4; ++i) s[static_cast<size_t>(i)] = rate + static_cast<float>(i - 2);
    for (int i = 5; i <= 7; ++i) s[static_cast<size_t>(i)] = accel;
    for (int i = 8; i <= 10; ++i) s[static_cast<size_t>(i)] = magn;
    s[0] = 9999;  // not part of any chart
    return s;
}

constexpr std::array<bool, 3> All{true, true, true};

TEST(ChartSweep, FirstSampleRunsFromOriginToPositionOne) {
    // The argument is the first row of the chart, so this sweep draws rows 2, 3 and 4.
    ChartSweep sweep(2);
    const SweepStep step = sweep.Add(Samples(100), All);
    EXPECT_EQ(step.x, 1);
    ASSERT_EQ(step.lines.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        const ChartLine& l = step.lines[static_cast<size_t>(k)];
        // A line names its trace by row number, not by its place 0 to 2 within the chart.
        EXPECT_EQ(l.trace, 2 + k);
        EXPECT_EQ(l.x1, 0);
        EXPECT_EQ(l.y1, 0);
        EXPECT_EQ(l.x2, 1);
        EXPECT_EQ(l.y2, 100 + k);
    }
}

TEST(ChartSweep, WrapsAfterTheRightEdge) {
    ChartSweep sweep(5);
    SweepStep step;
    // Sample n lands on position n, so 349 samples stop one short of the right edge.
    for (int n = 1; n <= 349; ++n) step = sweep.Add(Samples(0, 0.5f), All);
    EXPECT_EQ(step.x, 349);

    step = sweep.Add(Samples(0, 1.0f), All);  // 350th: the right edge
    EXPECT_EQ(step.x, 350);
    EXPECT_EQ(step.lines[0].x1, 349);
    EXPECT_EQ(step.lines[0].x2, 350);

    step = sweep.Add(Samples(0, -1.0f), All);  // 351st: back to the left edge, a vertical segment
    EXPECT_EQ(step.x, 0);
    EXPECT_EQ(step.lines[0].x1, 0);
    EXPECT_EQ(step.lines[0].x2, 0);
    EXPECT_EQ(step.lines[0].y1, 1.0);
    EXPECT_EQ(step.lines[0].y2, -1.0);

    step = sweep.Add(Samples(0, 1.5f), All);  // 352nd: on from the left edge
    EXPECT_EQ(step.x, 1);
    EXPECT_EQ(step.lines[0].x1, 0);
    EXPECT_EQ(step.lines[0].y1, -1.0);
    EXPECT_EQ(step.lines[0].x2, 1);
    EXPECT_EQ(step.lines[0].y2, 1.5);
}

TEST(ChartSweep, UntickedTraceKeepsFollowingItsSamples) {
    ChartSweep sweep(8);
    sweep.Add(Samples(0, 0, 10), All);
    // The middle trace, row 9, is switched off: its line is left out, yet its sample must still be
    // remembered.
    SweepStep step = sweep.Add(Samples(0, 0, 20), {true, false, true});
    ASSERT_EQ(step.lines.size(), 2u);
    EXPECT_EQ(step.lines[0].trace, 8);
    EXPECT_EQ(step.lines[1].trace, 10);
    // PreviousValue counts from 0 within the chart, so 1 means row 9.
    EXPECT_EQ(sweep.PreviousValue(1), 20.0f);

    // Ticked again: the trace continues from the last sample, not from the one before it was unticked.
    step = sweep.Add(Samples(0, 0, 30), All);
    EXPECT_EQ(step.lines[1].y1, 20.0);
    EXPECT_EQ(step.lines[1].x1, 2);
}

TEST(ChartSweep, TakesOnlyItsOwnRows) {
    ChartSweep rate(2);
    std::array<float, ChartSampleCount> s{};
    // Each sample is ten times its row number, so 20 and 40 below prove that rows 2 and 4 were
    // taken.
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(i * 10);
    const SweepStep step = rate.Add(s, All);
    EXPECT_EQ(step.lines[0].y2, 20);
    EXPECT_EQ(step.lines[2].y2, 40);
}

TEST(ChartLabels, AxisLabelsArePlainNumbers) {
    struct Case {
        float top, bottom;
        const char* t;
        const char* m;
        const char* b;
    };
    // The middle label is the mean of both ends, as in (1.5 + 0) / 2 = 0.75, and must not show the
    // rounding noise of single precision, as with 0.1 and -0.3.
    for (const Case& c : {Case{400, -400, "400", "0", "-400"}, Case{2, -2, "2", "0", "-2"},
                          Case{800, -800, "800", "0", "-800"}, Case{1.5f, 0, "1.5", "0.75", "0"},
                          Case{0.1f, -0.3f, "0.1", "-0.1", "-0.3"}}) {
        SCOPED_TRACE(c.t);
        const AxisLabels labels = ChartAxisLabels(c.top, c.bottom);
        EXPECT_EQ(labels.top, c.t);
        EXPECT_EQ(labels.middle, c.m);
        EXPECT_EQ(labels.bottom, c.b);
    }
    EXPECT_EQ(ChartAxisLabels(1.5f, 0, ',').top, "1,5");
}

TEST(ChartCursor, MiddleOfTheAccelerationChartReadsZero) {
    // The members are left, top, right and bottom, in that order.
    const ChartFrame frame{0, 2, ChartPositions, -2};
    const int width = 526, height = 131;
    // Pixels run from 0 to width - 1, so the centre is 525 / 2 = 262.5, which maps to 262.5 / 525
    // * 350 = 175.
    const ChartPoint p = PixelToChart((width - 1) / 2.0, (height - 1) / 2.0, width, height, frame);
    const CursorReadout r = CursorReadoutText(p, ChartSpecs()[1].valueDecimals);
    EXPECT_EQ(r.value, "0");
    EXPECT_EQ(r.sample, "175");
}

TEST(ChartCursor, ReadoutsRoundHalvesToEven) {
    struct Case {
        double x, y;
        int decimals;
        const char* value;
        const char* sample;
    };
    // Ties go to the even digit: 2.5 gives 2 but 3.5 gives 4, and 0.25 gives 0.2 but 1.75 gives
    // 1.8. Small negatives that round to zero must lose their sign, so -0.4 shows as "0".
    for (const Case& c :
         {Case{2.5, 2.5, 0, "2", "2"}, Case{3.5, -3.5, 0, "-4", "4"}, Case{0.4, -0.4, 0, "0", "0"},
          Case{10.25, 0.25, 1, "0.2", "10"}, Case{349.6, 1.75, 1, "1.8", "350"}, Case{0, -0.04, 1, "0", "0"},
          Case{7, 123.45678, 1, "123.5", "7"}}) {
        SCOPED_TRACE(c.value);
        const CursorReadout r = CursorReadoutText({c.x, c.y}, c.decimals);
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.sample, c.sample);
    }
}

TEST(ChartCursor, PixelMappingRoundTripsAndCoversTheEdges) {
    const ChartFrame frame{0, 800, ChartPositions, -800};
    const ChartPoint topLeft = PixelToChart(0, 0, 526, 131, frame);
    const ChartPoint bottomRight = PixelToChart(525, 130, 526, 131, frame);
    EXPECT_EQ(topLeft.x, 0);
    EXPECT_EQ(topLeft.y, 800);
    EXPECT_EQ(bottomRight.x, 350);
    EXPECT_EQ(bottomRight.y, -800);
    const ChartPoint px = ChartToPixel(175, 400, 526, 131, frame);
    // 175 / 350 * 525 = 262.5 across; 400 lies a quarter of the way down from 800 to -800, so 130
    // / 4 = 32.5 down.
    EXPECT_DOUBLE_EQ(px.x, 262.5);
    EXPECT_DOUBLE_EQ(px.y, 32.5);
}

TEST(ChartColours, FamiliesByAxis) {
    // Traces repeat in threes from row 2 on: 2 and 8 are red, 6 and 9 green, 4 and 10 blue.
    EXPECT_EQ(DefaultTraceColour(2), (Rgb{200, 0, 0}));
    EXPECT_EQ(DefaultTraceColour(9), (Rgb{0, 150, 0}));
    EXPECT_EQ(DefaultTraceColour(10), (Rgb{0, 0, 150}));
    EXPECT_EQ(SwatchColour(8), (Rgb{255, 0, 0}));
    EXPECT_EQ(SwatchColour(6), (Rgb{0, 223, 0}));
    EXPECT_EQ(SwatchColour(4), (Rgb{0, 0, 192}));
}

}  // namespace
}  // namespace kyrin
