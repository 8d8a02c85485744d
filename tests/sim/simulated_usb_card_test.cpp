// The simulated card spoken to directly through its driver requests.
#include "sim/simulated_usb_card.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/virtual_clock.h"
#include "wire/spi_frames.h"

namespace kyrin {
namespace {

// Speaks to the card as a driver client would, with no link code between. Request opens and closes
// a handle around each call, so state that lasts between calls, such as a waiting reply, lives in
// the card.
class SimulatedUsbCardTest : public ::testing::Test {
  protected:
    // out works both ways: it holds the packet when sending and the reply buffer when receiving.
    // The byte count lands in moved.
    int32_t Request(uint32_t code, std::vector<uint8_t> in, std::vector<uint8_t>& out) {
        const UsbHandle h = card.Open("Ezusb-0");
        const int32_t r = card.IoControl(h, code, in, out, moved);
        card.Close(h);
        return r;
    }
    // The first control byte picks the direction: 0 sends a packet, 1 in Receive fetches a reply.
    int32_t Send(std::vector<uint8_t> packet) { return Request(IoctlBulkTransfer, {0, 0, 0, 0}, packet); }
    std::vector<uint8_t> Receive(size_t length, int32_t* result = nullptr) {
        std::vector<uint8_t> out(length);
        const int32_t r = Request(IoctlBulkTransfer, {1, 0, 0, 0}, out);
        if (result) *result = r;
        // Cutting the buffer to the bytes moved lets a short reply show in the size of the result.
        out.resize(moved);
        return out;
    }
    // A packet is command, channel and word count, then each word high byte first; two words make
    // 7 bytes and bring 4 back. The count is one byte, so at most 255 words fit.
    std::vector<uint8_t> Transfer(std::vector<uint16_t> words, uint8_t command = 13, uint8_t channel = 1) {
        std::vector<uint8_t> p{command, channel, static_cast<uint8_t>(words.size())};
        for (uint16_t w : words) {
            p.push_back(static_cast<uint8_t>(w >> 8));
            p.push_back(static_cast<uint8_t>(w & 0xFF));
        }
        EXPECT_EQ(Send(p), IoctlSuccess);
        return Receive(2 * words.size());
    }
    std::string StringDescriptor(uint8_t index) {
        std::vector<uint8_t> head(4);
        if (Request(IoctlGetStringDescriptor, {index, 0, 0, 0, 27}, head) != IoctlSuccess) return "None";
        // Byte 0 of a USB string descriptor is its full length, so a 4-byte read comes first to
        // size the second one.
        std::vector<uint8_t> full(head[0]);
        if (Request(IoctlGetStringDescriptor, {index, 0, 0, 0, 27}, full) != IoctlSuccess) return "None";
        std::string text;
        // Text starts after the length and type bytes in 16-bit units; the low byte is enough for
        // these ASCII strings.
        for (size_t i = 2; i + 1 < full.size(); i += 2) text += static_cast<char>(full[i]);
        return text;
    }

    // The order of these members matters: the sensor is built on the clock and the card on the
    // sensor.
    VirtualClock clock;
    SimulatedSensor sensor{clock};
    SimulatedUsbCard card{sensor};
    uint32_t moved = 0;
};

TEST_F(SimulatedUsbCardTest, OpensOnlyAtItsSlot) {
    EXPECT_EQ(card.Open("Ezusb-1"), 0);
    const UsbHandle h = card.Open("Ezusb-0");
    EXPECT_NE(h, 0);
    card.Close(h);
    EXPECT_EQ(card.OpenHandles(), 0);
    std::vector<uint8_t> out(147);
    EXPECT_NE(card.IoControl(h, IoctlGetDeviceDescriptor, out, out, moved), IoctlSuccess);  // closed handle
    card.SetSlot(2);
    EXPECT_NE(card.Open("Ezusb-2"), 0);
}

TEST_F(SimulatedUsbCardTest, DescribesItselfWithTheDefaultIds) {
    std::vector<uint8_t> d(147);
    ASSERT_EQ(Request(IoctlGetDeviceDescriptor, std::vector<uint8_t>(147), d), IoctlSuccess);
    const UsbCardIds ids = DefaultUsbCardIds();
    // The descriptor stores its ids low byte first, the vendor at byte 8 and the product at byte
    // 10.
    EXPECT_EQ(d[8] | d[9] << 8, ids.VendorId);
    EXPECT_EQ(d[10] | d[11] << 8, ids.ProductIdA);
    card.SetProductId(ids.ProductIdB);
    ASSERT_EQ(Request(IoctlGetDeviceDescriptor, std::vector<uint8_t>(147), d), IoctlSuccess);
    EXPECT_EQ(d[10] | d[11] << 8, ids.ProductIdB);

    EXPECT_EQ(StringDescriptor(1), SimulatedUsbCard::Descriptor1Text);
    EXPECT_EQ(StringDescriptor(2), SimulatedUsbCard::Descriptor2Text);
    EXPECT_EQ(StringDescriptor(7), "None");
    card.SetUnreadableString(2);
    EXPECT_EQ(StringDescriptor(2), "None");
    EXPECT_EQ(StringDescriptor(1), SimulatedUsbCard::Descriptor1Text);
}

TEST_F(SimulatedUsbCardTest, PipeTableGivesThePacketSizeOfTheSpeed) {
    for (bool high : {true, false}) {
        card.SetHighSpeed(high);
        std::vector<uint8_t> table(356);
        ASSERT_EQ(Request(IoctlGetPipeInfo, std::vector<uint8_t>(356), table), IoctlSuccess);
        // Pipe entries are 20 bytes each after 16 leading bytes, so entry 3 starts at byte 76,
        // with its packet size low byte first.
        const size_t pipe3 = 16 + 20 * 3;
        EXPECT_EQ(table[pipe3] | table[pipe3 + 1] << 8, high ? 512 : 64);
    }
}

TEST_F(SimulatedUsbCardTest, AnswersRevisionAndSetupCommands) {
    ASSERT_EQ(Send({0}), IoctlSuccess);
    EXPECT_EQ(Receive(2),
              (std::vector<uint8_t>{SimulatedUsbCard::Revision, SimulatedUsbCard::RevisionTenths}));
    ASSERT_EQ(Send({11, 40}), IoctlSuccess);
    // Of the 0xFF sent only bits 3 to 6 are kept, so command 1 reports 0x78 after the 40.
    ASSERT_EQ(Send({12, 0xFF}), IoctlSuccess);
    ASSERT_EQ(Send({1}), IoctlSuccess);
    EXPECT_EQ(Receive(2), (std::vector<uint8_t>{40, 0x78}));
    int32_t r = 0;
    Receive(2, &r);
    EXPECT_NE(r, IoctlSuccess);  // a reply is read once; with none waiting the read fails
}

TEST_F(SimulatedUsbCardTest, TransfersWordsWithTheSensorOnChannelOne) {
    // The first word answers nothing, as no read came before it; the second is 0x69F5, which is
    // 27125.
    EXPECT_EQ(Transfer({ReadFrame(0x56), ReadFrame(0x56)}), (std::vector<uint8_t>{0, 0, 0x69, 0xF5}));
    Transfer({WriteFrame(0x37, 0), WriteFrame(0x36, 0x0F)});
    EXPECT_EQ(Transfer({ReadFrame(0x36), ReadFrame(0x36)})[3], 0x0F);
    // The transfer before ended in a read, so the first word now carries that leftover answer, and
    // the check looks at byte 2, where the second word starts.
    EXPECT_EQ(Transfer({ReadFrame(0x56), ReadFrame(0x56)}, 14)[2],
              static_cast<uint8_t>(~0x69));  // inverted input
    EXPECT_EQ(Transfer({ReadFrame(0x56), ReadFrame(0x56)}, 13, 2), (std::vector<uint8_t>{0, 0, 0, 0}));
    // A packet shorter than its word count says is refused and gets no reply.
    EXPECT_NE(Send({13, 1, 3, 0x56, 0x00}), IoctlSuccess);
}

TEST_F(SimulatedUsbCardTest, FaultSwitches) {
    card.SetShortReplies(true);
    // Two words should bring 4 bytes back; the fault drops one.
    EXPECT_EQ(Transfer({ReadFrame(0x56), ReadFrame(0x56)}).size(), 3u);
    card.SetShortReplies(false);

    card.SetSensorConnected(false);
    EXPECT_EQ(Transfer({ReadFrame(0x56), ReadFrame(0x56)}), (std::vector<uint8_t>{0, 0, 0, 0}));
    card.SetSensorConnected(true);

    // The card takes two more commands and then vanishes from its slot until SetPlugged brings it
    // back.
    card.UnplugAfterCommands(2);
    EXPECT_EQ(Send({0}), IoctlSuccess);
    EXPECT_EQ(Send({0}), IoctlSuccess);
    EXPECT_NE(Send({0}), IoctlSuccess);
    EXPECT_EQ(card.Open("Ezusb-0"), 0);
    card.SetPlugged(true);
    EXPECT_EQ(Send({0}), IoctlSuccess);
}

}  // namespace
}  // namespace kyrin
