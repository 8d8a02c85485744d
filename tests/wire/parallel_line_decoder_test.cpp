#include <gtest/gtest.h>

#include "wire/parallel_wire.h"

namespace kyrin {
namespace {

// What the link sends and what the sensor's side decodes must agree bit for bit.
TEST(ParallelLineDecoder, DecodesEveryFrameTheLinkSends) {
    for (int32_t word : {0x0000, 0x8000, 0xFFFF, 0x0200, 0xBE08, 0x5A5A}) {
        SCOPED_TRACE(word);
        ParallelLineDecoder lines;
        int selects = 0, falling = 0, rising = 0, deselects = 0;
        for (uint8_t value : WriteWordSequence(word)) {
            const LineChanges c = lines.Feed(value);
            selects += c.selected;
            falling += c.fallingEdge;
            rising += c.risingEdge;
            deselects += c.deselected;
            if (c.deselected) {
                EXPECT_EQ(lines.BitsIn(), 16);
                EXPECT_EQ(lines.WordIn(), word);
            }
        }
        EXPECT_EQ(selects, 1);
        EXPECT_EQ(falling, 16);
        EXPECT_EQ(rising, 16);
        EXPECT_EQ(deselects, 1);
        EXPECT_FALSE(lines.Selected());
    }
}

TEST(ParallelLineDecoder, EdgesCountOnlyWhileSelected) {
    ParallelLineDecoder lines;
    // Clock toggled with select high (not selected): no bits.
    for (uint8_t value : {uint8_t{2}, uint8_t{0}, uint8_t{6}, uint8_t{4}}) {
        const LineChanges c = lines.Feed(value);
        EXPECT_FALSE(c.fallingEdge || c.risingEdge || c.selected || c.deselected);
    }
    // A short frame: select, three bits, deselect.
    lines.Feed(PortSelected);
    for (int i = 0; i < 3; ++i) {
        lines.Feed(PortClockLowOne);
        lines.Feed(PortClockHighOne);
    }
    EXPECT_TRUE(lines.Feed(PortRest).deselected);
    EXPECT_EQ(lines.BitsIn(), 3);
    EXPECT_EQ(lines.WordIn(), 0b111);
}

}  // namespace
}  // namespace kyrin
