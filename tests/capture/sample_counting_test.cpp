// Putting samples together from new-data flags, and counting what was kept, missed and repeated.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "capture/capture_tally.h"
#include "capture/sample_assembler.h"

namespace kyrin {
namespace {

// Feeds hand-written register reads to SampleAssembler and hand-written time stamps to
// CaptureTally, and compares the results with expected values. The assembler joins single reads,
// fresh or stale, into whole samples; the tally counts records as kept, missed or repeated and
// works out their rate. No clock runs, so times are just the numbers in the tables. BeginPoll
// comes before the reads of a poll, since a sample may span two polls but no more.
RegisterReading Reading(bool fresh, int32_t value) {
    RegisterReading r;
    r.Read = true;
    r.NewData = fresh;
    r.Value = value;
    return r;
}

// One Feed call. Poll numbers start at 1 and must not go down within a case, because the loop only
// moves forwards.
struct Read {
    int poll;
    size_t channel;
    bool fresh;
    int32_t value;  // the sample it came from
    double time;
};

struct AssemblyCase {
    const char* name;
    std::vector<Read> reads;
    std::vector<std::vector<int32_t>> samples;  // the values of each sample handed out
    // The time of a sample's first fresh read, not of the one that completes it: 0.2 in the
    // mid-poll case, though channel 0 finishes it at 0.4.
    std::vector<double> times;
    int64_t abandoned;
};

TEST(SampleAssembler, HandsOutWholeSamplesOnlyFromFreshReads) {
    // {poll, channel, fresh, sample it came from, time}; each poll reads channels 0, 1, 2.
    const std::vector<AssemblyCase> cases = {
        {"one poll finds the sample whole",
         {{1, 0, true, 1, 0.1}, {1, 1, true, 1, 0.2}, {1, 2, true, 1, 0.3}, {2, 0, false, 1, 0.4}},
         {{1, 1, 1}},
         {0.1},
         0},
        {"a sample arriving mid-poll is finished by the next poll",
         {{1, 0, false, 1, 0.1},
          {1, 1, true, 2, 0.2},
          {1, 2, true, 2, 0.3},
          {2, 0, true, 2, 0.4},
          {2, 1, false, 2, 0.5}},
         {{2, 2, 2}},
         {0.2},
         0},
        {"stale polls give nothing",
         {{1, 0, false, 1, 0.1}, {1, 1, false, 1, 0.2}, {1, 2, false, 1, 0.3}},
         {},
         {},
         0},
        {"a register fresh again before the others: the older sample is given up",
         {{1, 0, true, 1, 0.1}, {2, 0, true, 2, 0.5}, {2, 1, true, 2, 0.6}, {2, 2, true, 2, 0.7}},
         {{2, 2, 2}},
         {0.5},
         1},
        {"a sample not finished by the next poll is given up",
         {{1, 2, true, 1, 0.3},
          {2, 0, false, 1, 0.4},
          {3, 0, true, 2, 0.7},
          {3, 1, true, 2, 0.8},
          {3, 2, false, 1, 0.9},
          {4, 2, true, 2, 1.0}},
         {{2, 2, 2}},
         {0.7},
         1},
    };
    for (const AssemblyCase& c : cases) {
        SCOPED_TRACE(c.name);
        SampleAssembler a(3);
        int poll = 0;
        std::vector<std::vector<int32_t>> samples;
        std::vector<double> times;
        for (const Read& r : c.reads) {
            // Catches up to the read's poll, so poll 1 also gets its BeginPoll before the first
            // read.
            for (; poll < r.poll; ++poll) a.BeginPoll();
            if (std::optional<CapturedSample> s = a.Feed(r.channel, Reading(r.fresh, r.value), r.time)) {
                std::vector<int32_t> v;
                for (const RegisterReading& x : s->Readings) v.push_back(x.Value);
                samples.push_back(v);
                times.push_back(s->Time);
            }
        }
        EXPECT_EQ(samples, c.samples);
        EXPECT_EQ(times, c.times);
        EXPECT_EQ(a.Abandoned(), c.abandoned);
    }
}

TEST(CaptureTally, CountsMissesFromTheGapsOnTheSensorsGrid) {
    constexpr double T = 0.01;
    struct Case {
        const char* name;
        std::vector<double> stamps;  // in periods
        int64_t missed;
    };
    // Gaps alone would mislead: in the jittered case 1.8 to 3.4 is 1.6 periods, yet the stamps
    // round to 2 and 3, so nothing is missing. The slow clock ends at 30.6, which rounds to 31 on
    // a fixed grid, so the grid has to follow the drift.
    const std::vector<Case> cases = {
        {"every sample", {0, 1, 2, 3, 4}, 0},
        {"jittered stamps", {0, 1.3, 1.8, 3.4, 3.7, 5.2}, 0},
        {"one and two missing", {0, 2, 3, 6}, 3},
        {"a stamp half a period late is taken back by the next", {0, 1, 2.55, 3, 4}, 0},
        {"a clock 2 % slow",
         {0,     1.02,  2.04,  3.06,  4.08,  5.1,   6.12,  7.14,  8.16,  9.18, 10.2,
          11.22, 12.24, 13.26, 14.28, 15.3,  16.32, 17.34, 18.36, 19.38, 20.4, 21.42,
          22.44, 23.46, 24.48, 25.5,  26.52, 27.54, 28.56, 29.58, 30.6},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureTally tally(T);
        for (double p : c.stamps) tally.Record(p * T, true);
        const CaptureSummary s = tally.Summary();
        EXPECT_EQ(s.Kept, static_cast<int64_t>(c.stamps.size()));
        EXPECT_EQ(s.Missed, c.missed);
        EXPECT_EQ(s.Duplicates, 0);
    }
}

TEST(CaptureTally, RepeatsCountAsDuplicatesAndTheRateRunsFirstToLast) {
    CaptureTally tally(0.01);
    tally.Record(0.000, true);
    tally.Record(0.010, true);
    tally.Record(0.015, false);  // a poll that found nothing new, handed out all the same
    tally.Record(0.020, true);
    const CaptureSummary s = tally.Summary();
    // The repeat is kept too and enters the rate: 4 records make 3 gaps over 0.02 s, 150 per
    // second.
    EXPECT_EQ(s.Kept, 4);
    EXPECT_EQ(s.Duplicates, 1);
    EXPECT_EQ(s.Missed, 0);
    EXPECT_NEAR(s.MeanRate, 3 / 0.02, 1e-9);

    CaptureTally uneven(0.01);
    for (double t : {0.0, 0.01, 0.03, 0.04}) uneven.Record(t, true);  // rates 100, 50, 100
    // 3 gaps over 0.04 s, not the mean of the three rates, which is 83.3.
    EXPECT_NEAR(uneven.Summary().MeanRate, 75.0, 1e-9);
    // The sample standard deviation about 83.3: the squares of 16.7, 33.3 and 16.7 add up to 1667,
    // and the root of half of that is 28.87.
    EXPECT_NEAR(uneven.Summary().RateSpread, 28.8675, 1e-3);
    EXPECT_EQ(uneven.Summary().Missed, 1);
    // Without records there is no time span to divide by, and the rate is 0.
    EXPECT_EQ(CaptureTally(0.01).Summary().MeanRate, 0.0);
}

}  // namespace
}  // namespace kyrin
