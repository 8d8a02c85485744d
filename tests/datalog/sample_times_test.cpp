#include "datalog/sample_times.h"

#include <gtest/gtest.h>

#include <vector>

namespace kyrin {
namespace {

TEST(SampleTimes, FileNameSitsBesideTheDataFile) {
    EXPECT_EQ(SampleTimesFileName("DATALOG_1.csv"), "DATALOG_1.times.csv");
    EXPECT_EQ(SampleTimesFileName("run.a_12.txt"), "run.a_12.times.csv");
    EXPECT_EQ(SampleTimesFileName("noext"), "noext.times.csv");
}

TEST(SampleTimes, SecondsCountFromTheFilesFirstSample) {
    const std::vector<double> stamps{1000.25, 1000.2512207, 1000.2524414, 1002.0};
    EXPECT_EQ(SampleTimesText(stamps),
              "Sample,Seconds\r\n1,0.000000\r\n2,0.001221\r\n3,0.002441\r\n4,1.750000\r\n");
    EXPECT_EQ(SampleTimesText({}), "Sample,Seconds\r\n");
}

}  // namespace
}  // namespace kyrin
