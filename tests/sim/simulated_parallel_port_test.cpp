/*
 * Tests the simulated parallel port at two levels: whole register accesses through a
 * SimulatedContext, and raw frames that ClockFrame toggles onto the port one bit at a time. The
 * sensor answers a read in the following frame, so what ClockFrame returns belongs to the frame
 * before it, and a test clocks one more frame to collect the last answer. Results are judged by
 * the words returned, the port's frame counters and the register values left in the sensor.
 */
#include "sim/simulated_parallel_port.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/simulated_context.h"
#include "wire/parallel_wire.h"
#include "wire/spi_frames.h"

namespace kyrin {
namespace {

// Clocks `bits` bits of `word` (from bit 15 down) the way the link does, collecting the output.
uint16_t ClockFrame(PortIo& port, uint16_t word, int bits) {
    port.Out(0x378, PortDataLow);
    port.Out(0x378, PortSelected);
    uint16_t in = 0;
    for (int i = 0; i < bits; ++i) {
        // The i < 16 test lets a 17-bit frame send a 0 as its extra bit instead of shifting by -1,
        // which is undefined.
        const bool one = i < 16 && ((word >> (15 - i)) & 1);
        port.Out(0x378, PortClockLow);
        in = static_cast<uint16_t>(in << 1 | ((port.In(0x379) & StatusSensorData) ? 0 : 1));
        port.Out(0x378, one ? PortClockLowOne : PortClockLow);
        port.Out(0x378, one ? PortClockHighOne : PortSelected);
        port.Out(0x378, PortSelected);
    }
    port.Out(0x378, PortRest);
    return in;
}

TEST(SimulatedParallelPort, DecodesFramesAtAnyPortAddress) {
    for (int16_t base : {int16_t{0x378}, int16_t{0x278}, int16_t{0x3BC}}) {
        test::SimulatedContext t;
        t.ctx.device.AppSettings.PortAddress = base;
        t.ctx.device.Parallel.Idle();
        EXPECT_EQ(t.Read(PROD_ID), 27125) << base;
        t.Write(SMPL_PRD, 0x0F);
        EXPECT_EQ(t.Read(SMPL_PRD), 0x0F) << base;
        EXPECT_EQ(t.sim.port.FramesDropped(), 0);
    }
}

TEST(SimulatedParallelPort, StatusBitSixCarriesTheInvertedOutputAfterEachFallingEdge) {
    VirtualClock clock;
    SimulatedSensor sensor(clock);
    SimulatedParallelPort port(sensor);
    ClockFrame(port, ReadFrame(0x56), 16);
    EXPECT_EQ(ClockFrame(port, 0, 16), 27125);
    EXPECT_EQ(port.In(0x379), 0x40);  // at rest the line is not driven: reads as a 0 bit
    EXPECT_EQ(port.FramesCompleted(), 2);
}

TEST(SimulatedParallelPort, DropsFramesOfOtherThanSixteenBits) {
    VirtualClock clock;
    SimulatedSensor sensor(clock);
    SimulatedParallelPort port(sensor);
    for (int bits : {15, 17}) {
        // The malformed write is followed by three good frames, each returning the previous one's
        // answer: SMPL_PRD, then STATUS with the error, then STATUS again.
        ClockFrame(port, WriteFrame(0x36, 0x20), bits);
        ClockFrame(port, ReadFrame(0x36), 16);
        EXPECT_EQ(ClockFrame(port, ReadFrame(0x3C), 16), 0x01) << bits;    // SMPL_PRD unchanged
        EXPECT_EQ(ClockFrame(port, ReadFrame(0x3C), 16), 0x0008) << bits;  // STATUS: SPI error
        EXPECT_EQ(ClockFrame(port, 0, 16), 0) << bits;                     // cleared by the read
    }
    EXPECT_EQ(port.FramesDropped(), 2);
}

TEST(SimulatedParallelPort, WithoutASensorReadsGiveZeroAndWritesGoNowhere) {
    test::SimulatedContext t;
    t.sim.port.SetSensorConnected(false);
    t.Write(SMPL_PRD, 0x20);
    EXPECT_EQ(t.Read(PROD_ID), 0);
    // Reconnecting shows the factory value, so the 0x20 was lost and not held back.
    t.sim.port.SetSensorConnected(true);
    EXPECT_EQ(t.Read(SMPL_PRD), 0x01);
}

}  // namespace
}  // namespace kyrin
