#include "registers/gyro_scale.h"

#include <gtest/gtest.h>

#include "support/simulated_context.h"

namespace kyrin {
namespace {

TEST(GyroScale, FollowsTheRangeCode) {
    struct Case {
        int32_t sensAvg;
        float scale;
    };
    const Case cases[] = {{0x0400, 0.05f},   {0x0407, 0.05f}, {0x0200, 0.025f},
                          {0x0100, 0.0125f}, {0x0000, 0.0f},  {0x0300, 0.0f},
                          {0x0500, 0.0f},    {0x0600, 0.0f},  {0x0700, 0.0f}};
    for (const Case& c : cases) EXPECT_EQ(GyroScaleForRange(c.sensAvg), c.scale) << c.sensAvg;
    EXPECT_EQ(GyroScaleForRange(0x0400), static_cast<float>(819.15 / 16383.0));
}

TEST(GyroScale, SetsTheOutputRowsFromTheSensorsRange) {
    test::SimulatedContext t;
    t.Write(SENS_AVG, 0x0102);
    t.ctx.device.Registers.ReadRegister(SENS_AVG);
    for (int16_t row : {XGYRO_OUT, YGYRO_OUT, ZGYRO_OUT})
        EXPECT_EQ(t.ctx.device.Table.Rows[row].RegScale, 0.0125f);
    for (int16_t row : {XGYRO_OFF, YGYRO_OFF, ZGYRO_OFF})
        EXPECT_EQ(t.ctx.device.Table.Rows[row].RegScale, scale::GyroOffset());
}

}  // namespace
}  // namespace kyrin
