#include "registers/register_table.h"

#include <gtest/gtest.h>

#include <bit>

namespace kyrin {
namespace {

TEST(RegisterTable, ScaleFactorsHaveTheirExactBitPatterns) {
    struct Case {
        float value;
        uint32_t bits;
    };
    const Case cases[] = {
        {scale::Unit(), 0x3F800000u},       {scale::Supply(), 0x3B1E704Cu},
        {scale::GyroOut(), 0x3D4CC8D4u},    {scale::Accel(), 0x3B5A3C21u},
        {scale::Magn(), 0x3F000000u},       {scale::Temp(), 0x3E0AF4F1u},
        {scale::TempOffset(), 0x41C80000u}, {scale::AuxAdc(), 0x3A5349BFu},
        {scale::GyroOffset(), 0x3C4CC8D4u},
    };
    for (const Case& c : cases) EXPECT_EQ(std::bit_cast<uint32_t>(c.value), c.bits);
    EXPECT_EQ(scale::GyroOffset() * 4.0f, scale::GyroOut());
    // The shortest decimals of the table give the same singles.
    EXPECT_EQ(scale::Supply(), 0.002417582f);
    EXPECT_EQ(scale::GyroOut(), 0.049996212f);
    EXPECT_EQ(scale::Temp(), 0.1357f);
}

TEST(RegisterTable, RowsHoldTheirFields) {
    RegisterTable t;
    BuildRegisterTable(t);
    EXPECT_EQ(t.LastRegisterIndex, 45);
    EXPECT_EQ(t.Rows.size(), 297u);

    const RegisterEntry& gyro = t.Rows[XGYRO_OUT];
    EXPECT_EQ(gyro.Label, "XGYRO_OUT");
    EXPECT_EQ(gyro.BaseAddr, 4);
    EXPECT_EQ(gyro.ReadLen, 14);
    EXPECT_TRUE(gyro.TwosCompl && gyro.ReadFlag && gyro.ECflag && gyro.NDflag);
    EXPECT_FALSE(gyro.WriteFlag || gyro.Hidden || gyro.EmbMemflag);

    EXPECT_EQ(t.Rows[ZGYRO_OFF].Label, "ZGYRO_ OFF");
    EXPECT_EQ(ZGYRO_OFF, 15);
    EXPECT_EQ(COMMAND, 31);
    EXPECT_TRUE(t.Rows[COMMAND].WriteFlag);
    EXPECT_FALSE(t.Rows[COMMAND].ReadFlag);
    EXPECT_EQ(t.Rows[TEMP_OUT].RegOffset, 25.0f);
    EXPECT_EQ(t.Rows[Cont_Slp].BaseAddr, 59);
    EXPECT_EQ(t.Rows[AUX_DAC].NumBytes, 1);
    EXPECT_EQ(t.Rows[AUX_DAC].ReadLen, 12);
    EXPECT_FALSE(t.Rows[REV].WriteFlag);
    EXPECT_TRUE(t.Rows[DATE].WriteFlag && t.Rows[PROD_ID].WriteFlag);
    EXPECT_EQ(t.Rows[PROD_ID].BaseAddr, 86);

    for (int reserved : {39, 40}) {
        EXPECT_EQ(t.Rows[reserved].Label, "Reserved");
        EXPECT_TRUE(t.Rows[reserved].Hidden);
        EXPECT_FALSE(t.Rows[reserved].ReadFlag || t.Rows[reserved].WriteFlag);
        EXPECT_TRUE(IndexConstantName(reserved).empty());
    }
    EXPECT_EQ(t.Rows[39].BaseAddr, 76);
    EXPECT_EQ(t.Rows[40].BaseAddr, 80);  // not 78

    for (int i = 46; i < RegisterTableRows; ++i) {
        EXPECT_TRUE(t.Rows[i].Label.empty());
        EXPECT_FALSE(t.Rows[i].ReadFlag || t.Rows[i].WriteFlag);
    }
    for (int i = 0; i <= 45; ++i) {
        EXPECT_EQ(t.Rows[i].AuxBaseAddr, 0);
        EXPECT_EQ(t.Rows[i].AuxAddr, 0);
    }
}

TEST(RegisterTable, AddressesAreDistinctAndFitSevenBits) {
    RegisterTable t;
    BuildRegisterTable(t);
    for (int i = 0; i <= 45; ++i) {
        SCOPED_TRACE(t.Rows[i].Label);
        EXPECT_LT(t.Rows[i].BaseAddr, 0x80);
        for (int j = i + 1; j <= 45; ++j) EXPECT_NE(t.Rows[i].BaseAddr, t.Rows[j].BaseAddr);
    }
}

TEST(RegisterTable, FindsRowsByLabelOrConstantIgnoringCase) {
    RegisterTable t;
    BuildRegisterTable(t);
    EXPECT_EQ(FindRegister(t, "ZGYRO_OFF"), ZGYRO_OFF);
    EXPECT_EQ(FindRegister(t, "zgyro_ off"), ZGYRO_OFF);
    EXPECT_EQ(FindRegister(t, "prod_id"), PROD_ID);
    EXPECT_EQ(FindRegister(t, "cont_slp"), Cont_Slp);
    EXPECT_EQ(FindRegister(t, "Reserved"), std::nullopt);
    EXPECT_EQ(FindRegister(t, "NOPE"), std::nullopt);
    EXPECT_EQ(FindRegister(t, ""), std::nullopt);
}

TEST(RegisterTable, IndicesOutsideTheTableHaveNoRow) {
    RegisterTable t;
    EXPECT_EQ(t.Row(-1), nullptr);
    EXPECT_EQ(t.Row(297), nullptr);
    EXPECT_NE(t.Row(296), nullptr);
}

}  // namespace
}  // namespace kyrin
