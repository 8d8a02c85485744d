#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kyrin::test {

/// A `.times.csv` of `samples` samples: its heading, the first sample at 0 s, every sample
/// numbered in turn with a time later than the one before.
inline void ExpectTimesFile(const std::vector<std::string>& times, size_t samples) {
    ASSERT_EQ(times.size(), samples + 1);
    EXPECT_EQ(times[0], "Sample,Seconds");
    EXPECT_EQ(times[1], "1,0.000000");
    double previous = -1;
    for (size_t i = 1; i < times.size(); ++i) {
        const size_t comma = times[i].find(',');
        EXPECT_EQ(times[i].substr(0, comma), std::to_string(i));
        const double seconds = std::stod(times[i].substr(comma + 1));
        EXPECT_GT(seconds, previous);
        previous = seconds;
    }
}

}  // namespace kyrin::test
