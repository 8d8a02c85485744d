#include "configuration/register_browser.h"

#include <gtest/gtest.h>

#include "support/recording_registers.h"

namespace kyrin {
namespace {

class RegisterBrowserTest : public ::testing::Test, protected test::RecordingRegisters {};

TEST_F(RegisterBrowserTest, ListHoldsEveryLabelInRowOrder) {
    const auto labels = RegisterListLabels(table);
    ASSERT_EQ(labels.size(), 46u);
    EXPECT_EQ(labels[ENDURANCE], "ENDURANCE");
    EXPECT_EQ(labels[ZGYRO_OFF], "ZGYRO_ OFF");
    EXPECT_EQ(labels[39], "Reserved");
    EXPECT_EQ(labels[40], "Reserved");
    EXPECT_EQ(labels[PROD_ID], "PROD_ID");
}

TEST_F(RegisterBrowserTest, RowFieldsAndButtonsFollowTheTable) {
    struct Case {
        int16_t row;
        RegisterRowText text;
    };
    const Case cases[] = {
        {COMMAND, {"0x003E", "1", "False", "True", false, true}},
        {39, {"0x004C", "2", "False", "False", false, false}},
        {40, {"0x0050", "2", "False", "False", false, false}},
        {SMPL_PRD, {"0x0036", "2", "True", "True", true, true}},
        {REV, {"0x0052", "1", "True", "False", true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const RegisterRowText t = DescribeRegisterRow(table.Rows[static_cast<size_t>(c.row)]);
        EXPECT_EQ(t.address, c.text.address);
        EXPECT_EQ(t.bytes, c.text.bytes);
        EXPECT_EQ(t.readFlag, c.text.readFlag);
        EXPECT_EQ(t.writeFlag, c.text.writeFlag);
        EXPECT_EQ(t.canRead, c.text.canRead);
        EXPECT_EQ(t.canWrite, c.text.canWrite);
    }
}

TEST_F(RegisterBrowserTest, SingleReadShowsTheWordAndTheScaledValue) {
    parallel.replies = {0x3FFD, 0x0000};
    const auto gyro = SingleRead(update, table, XGYRO_OUT, '.');
    ASSERT_TRUE(gyro);
    EXPECT_EQ(gyro->word, "0xFFFD");  // -3, sign-extended
    EXPECT_EQ(gyro->decimal, "-0.1499886");
    const auto temp = SingleRead(update, table, TEMP_OUT, ',');
    ASSERT_TRUE(temp);
    EXPECT_EQ(temp->word, "0x0000");
    EXPECT_EQ(temp->decimal, "25");
    EXPECT_EQ(parallel.readAddresses, (std::vector<int16_t>{0x04, 0x16}));
}

TEST_F(RegisterBrowserTest, RowsThatCannotBeReadShowNothingAndSendNothing) {
    for (int16_t row : {COMMAND, int16_t{39}, int16_t{40}}) EXPECT_FALSE(SingleRead(update, table, row, '.'));
    EXPECT_TRUE(parallel.Silent());
}

TEST_F(RegisterBrowserTest, WriteSendsTheEntryWaitsThenReadsBack) {
    parallel.replies = {0x001F};
    const auto shown = SingleWrite(update, table, SMPL_PRD, "0x1F", '.');
    // SMPL_PRD at 0x36: upper byte to 0x37, lower to 0x36.
    EXPECT_EQ(parallel.writtenFrames, (std::vector<int32_t>{0xB700, 0xB61F}));
    EXPECT_EQ(parallel.readAddresses, (std::vector<int16_t>{0x36}));
    // The write's own 0.1 ms pause, then 50 ms, both before the read-back.
    ASSERT_EQ(delay.waits.size(), 2u);
    EXPECT_FLOAT_EQ(delay.waits[1].ms, 50.0f);
    EXPECT_EQ(delay.waits[1].framesBefore, 2u);
    EXPECT_EQ(delay.waits[1].readsBefore, 0u);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->word, "0x001F");
    EXPECT_EQ(shown->decimal, "31");
}

TEST_F(RegisterBrowserTest, EntriesAreReadAsHexToWordDecides) {
    struct Case {
        const char* entry;
        int32_t high, low;
    };
    const Case cases[] = {
        {"", 0x00, 0x00},     {"12", 0x00, 0x12}, {"ffff", 0xFF, 0xFF},
        {"1G", 0x00, 0x10},   {"zz", 0x00, 0x00}, {"12345", 0x23, 0x45},  // the last four characters
        {"0x1F", 0x00, 0x1F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        parallel.writtenFrames.clear();
        SingleWrite(update, table, ALM_MAG1, c.entry, '.');
        EXPECT_EQ(parallel.writtenFrames, (std::vector<int32_t>{0xC100 | c.high, 0xC000 | c.low}));
    }
}

TEST_F(RegisterBrowserTest, WriteOfAWriteOnlyRowReadsNothingBack) {
    EXPECT_FALSE(SingleWrite(update, table, COMMAND, "8", '.'));
    EXPECT_EQ(parallel.writtenFrames, (std::vector<int32_t>{0xBF00, 0xBE08}));
    EXPECT_TRUE(parallel.readAddresses.empty());
}

}  // namespace
}  // namespace kyrin
