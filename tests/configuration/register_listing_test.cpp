#include "configuration/register_listing.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "support/recording_registers.h"

namespace kyrin {
namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    return lines;
}

class RegisterListingTest : public ::testing::Test, protected test::RecordingRegisters {
  protected:
    // Scripts one reply per readable row, in row order.
    void Reply(std::initializer_list<std::pair<int16_t, int32_t>> words) {
        for (int16_t r = 0; r <= table.LastRegisterIndex; ++r) {
            if (!table.Rows[static_cast<size_t>(r)].ReadFlag) continue;
            int32_t w = 0;
            for (auto [row, word] : words)
                if (row == r) w = word;
            parallel.replies.push_back(w);
        }
    }
};

TEST_F(RegisterListingTest, ListsEveryRowWithItsContents) {
    Reply({{XGYRO_OUT, 0x3FFD}, {STATUS, 0x0301}, {SMPL_PRD, 0x0F}, {PROD_ID, 27125}});
    const auto lines = Lines(BuildRegisterListing(access, table, '.'));
    ASSERT_EQ(lines.size(), 48u);
    EXPECT_EQ(lines[0], "Name\t\tAddr\thexValue\t   decValue");
    EXPECT_EQ(lines[1], "--------------------\t---------\t---------\t   ---------");
    const std::pair<int, std::string> expected[] = {
        {ENDURANCE, "ENDURANCE      \t0x0000\t0x0000\t   0.0"},
        {XGYRO_OUT, "XGYRO_OUT      \t0x0004\t0xFFFD\t   -0.14999"},
        {TEMP_OUT, "TEMP_OUT      \t0x0016\t0x0000\t   25.0"},
        {ZGYRO_OFF, "ZGYRO_ OFF      \t0x001E\t0x0000\t   0.0"},
        {SMPL_PRD, "SMPL_PRD      \t0x0036\t0x000F\t   15.0"},
        {STATUS, "STATUS      \t0x003C\t0x0301\t   769.0"},
        {COMMAND, "COMMAND      \t0x003E\t0x0000\t   0.0"},  // not the STATUS word read before it
        {39, "reserved      \t0x004C\t0x0000\t   0.0"},
        {40, "reserved      \t0x0050\t0x0000\t   0.0"},
        {REV, "REV           \t0x0052\t0x0000\t   0.0"},
        {MONTH, "MONTH      \t0x0054\t0x0000\t   0.0"},
        {PROD_ID, "PROD_ID      \t0x0056\t0x69F5\t   27125.0"},
    };
    for (const auto& [row, line] : expected) EXPECT_EQ(lines[static_cast<size_t>(row) + 2], line);
    EXPECT_EQ(parallel.readAddresses.size(), 43u);  // each readable row once
}

TEST_F(RegisterListingTest, UsesTheDecimalSeparator) {
    Reply({{XGYRO_OUT, 0x3FFD}});
    const auto lines = Lines(BuildRegisterListing(access, table, ','));
    EXPECT_EQ(lines[XGYRO_OUT + 2], "XGYRO_OUT      \t0x0004\t0xFFFD\t   -0,14999");
}

}  // namespace
}  // namespace kyrin
