/*
 * Checks the bytes that SPI commands send to a scripted USB card and the link state they leave
 * behind. A transfer packet holds a command byte, the channel, the word count and the words, high
 * byte first; the reply brings back two bytes per word. Commands work only while
 * CurrentCard.Present is true, so a card search has to come first. A failed command shows its
 * message and clears that flag, which silences the commands after it until a card is ready again.
 */
#include "link/usb_spi_link.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/scripted_ezusb_driver.h"
#include "support/test_context.h"
#include "wire/usb_card_ids.h"

namespace kyrin {
namespace {

using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;
using test::ScriptedEzUsbDriver;
using test::ScriptedFault;

// A context whose link is ready on the card at "Ezusb-0", the search's traffic forgotten.
class UsbSpiLinkTest : public ::testing::Test {
  protected:
    UsbSpiLinkTest() : t(nullptr, &driver) {
        const UsbCardIds ids = DefaultUsbCardIds();
        driver.AddCard(0, ids.VendorId, ids.ProductIdA);
        t.ctx.device.CardAccess.FindCards();
        // EXPECT is used because the ASSERT macros return from the function on failure, which does
        // not compile in a constructor.
        EXPECT_TRUE(t.ctx.device.Cards.CurrentCard.Present);
        driver.sent.clear();
        driver.readLengths.clear();
        driver.opened.clear();
    }
    UsbLinkState& link() { return t.ctx.device.UsbLink; }
    std::vector<Bytes> Sent() const {
        std::vector<Bytes> s;
        for (const auto& p : driver.sent) s.push_back(p.bytes);
        return s;
    }
    // The driver must stay declared before the context: members are constructed in this order, and
    // the context is given the driver's address.
    ScriptedEzUsbDriver driver;
    test::TestContext t;
};

// Address 4 becomes the frame 4 * 256 = 0x0400, sent twice because the answer to the first frame
// comes in during the second. The 4 reply bytes form 0x1122, which is kept in LastReply[0], and
// 0x69B5, which is returned. The card is opened for the transfer and closed after it.
TEST_F(UsbSpiLinkTest, ReadWordIsOneTwoWordTransferAndReturnsTheSecondWord) {
    driver.Device(0).replies.push_back({0x11, 0x22, 0x69, 0xB5});
    link().UsbChannel = 4;  // as the debug window may leave it: a register read goes to channel 1
    EXPECT_EQ(t.ctx.device.Usb.ReadWord(4), 0x69B5);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{13, 1, 2, 0x04, 0x00, 0x04, 0x00}}));
    EXPECT_EQ(driver.readLengths, (std::vector<uint32_t>{4}));
    EXPECT_EQ(link().LastReply[0], 0x1122);
    EXPECT_EQ(link().UsbWordCount, 2);
    EXPECT_EQ(driver.opened, Strings{"Ezusb-0"});
    EXPECT_EQ(driver.openHandles, 0);
    EXPECT_TRUE(t.messages.Texts().empty());
    EXPECT_EQ(link().UsbChannel, 1);
}

TEST_F(UsbSpiLinkTest, TransferPacketsFollowPolarityChannelAndWords) {
    struct Case {
        const char* name;
        bool polarity;
        uint8_t channel;
        std::vector<int32_t> words;
        Bytes packet;
        uint8_t channelAfter;
    };
    // The channel is held within 1 to 5, and the corrected value is written back to the link state
    // as well as sent. Polarity chooses the command byte, 13 for true and 14 for false. The third
    // byte follows the number of words, so three words give a packet of 3 + 6 = 9 bytes.
    const std::vector<Case> cases{
        {"0xFFFF words", true, 2, {0xFFFF}, {13, 2, 1, 0xFF, 0xFF}, 2},
        {"channel 0 becomes 1", true, 0, {0x1234}, {13, 1, 1, 0x12, 0x34}, 1},
        {"channel 5 stays", true, 5, {0x1234}, {13, 5, 1, 0x12, 0x34}, 5},
        {"channel 6 becomes 5", true, 6, {0x1234}, {13, 5, 1, 0x12, 0x34}, 5},
        {"channel 9 becomes 5", true, 9, {0x1234}, {13, 5, 1, 0x12, 0x34}, 5},
        {"polarity false", false, 3, {0x0102, 0x0304, 0x0506}, {14, 3, 3, 1, 2, 3, 4, 5, 6}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        driver.sent.clear();
        // Both settings are set anew for each case, since a transfer may change the stored
        // channel.
        link().UsbPolarity = c.polarity;
        link().UsbChannel = c.channel;
        t.ctx.device.Usb.Transfer(c.words);
        EXPECT_EQ(Sent(), std::vector<Bytes>{c.packet});
        EXPECT_EQ(link().UsbChannel, c.channelAfter);
    }
}

// Both frames share one packet, in argument order. As with a register read, the channel is forced
// to 1 and stays there afterwards.
TEST_F(UsbSpiLinkTest, WriteFramePairSendsBothFramesOnChannelOne) {
    link().UsbChannel = 4;
    t.ctx.device.Usb.WriteFramePair(0x9BFF, 0x9AFB);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{13, 1, 2, 0x9B, 0xFF, 0x9A, 0xFB}}));
    EXPECT_EQ(link().UsbChannel, 1);
}

TEST_F(UsbSpiLinkTest, SettingsCommands) {
    uint8_t delay = 0;
    // The argument is passed by reference: 0 is raised to 1 in the caller's variable, in the link
    // state and in the packet.
    t.ctx.device.Usb.SetWordDelay(delay);
    EXPECT_EQ(delay, 1);
    EXPECT_EQ(link().UsbWordDelay, 1);
    t.ctx.device.Usb.SetStaticBits(0x28);
    EXPECT_EQ(link().UsbStaticBits, 0x28);
    // The reply holds the delay and then the static bits. Of 0xFF, the bits within 0x78 are kept,
    // so the state shows 0x78.
    driver.Device(0).setup = {40, 0xFF};
    t.ctx.device.Usb.ReadSetup();
    EXPECT_EQ(link().UsbWordDelay, 40);
    EXPECT_EQ(link().UsbStaticBits, 0x78);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{11, 1}, {12, 0x28}, {1}}));
    // A single read of 2 bytes, for ReadSetup: the two setters send their command and expect no
    // reply.
    EXPECT_EQ(driver.readLengths, (std::vector<uint32_t>{2}));
    EXPECT_EQ(driver.openHandles, 0);
    EXPECT_TRUE(t.messages.Texts().empty());
}

// A fault whose code is 0 stands for a card that no longer opens. The messages are compared in
// order.
struct FailureCase {
    const char* name;
    ScriptedFault fault;
    std::function<void(UsbSpiLink&)> command;
    Strings messages;
};

// Each case gets its own driver and context, because a failure leaves the link not ready and would
// silence the next case.
TEST_F(UsbSpiLinkTest, EachFailureShowsItsMessageAndLeavesTheLinkNotReady) {
    const auto transfer = [](UsbSpiLink& l) { l.Transfer(std::array<int32_t, 2>{}); };
    const auto setDelay = [](UsbSpiLink& l) {
        uint8_t d = 20;
        l.SetWordDelay(d);
    };
    const auto bits = [](UsbSpiLink& l) { l.SetStaticBits(0x08); };
    const auto setup = [](UsbSpiLink& l) { l.ReadSetup(); };
    // Short counts are failures too: 3 of the 7 packet bytes, 2 of the 4 reply bytes, 1 of the 2
    // setup bytes. ReadSetup asks for the reply even after its command was refused, so it can show
    // two messages where a transfer shows one.
    const std::vector<FailureCase> cases{
        {"transfer packet refused", {.code = IoctlBulkTransfer, .pipe = 0}, transfer, {"Error Writing SPI"}},
        {"transfer packet partly taken",
         {.code = IoctlBulkTransfer, .pipe = 0, .moved = 3},
         transfer,
         {"Error Writing SPI"}},
        {"transfer reply fails", {.code = IoctlBulkTransfer, .pipe = 1}, transfer, {"Error Reading SPI"}},
        {"transfer reply short",
         {.code = IoctlBulkTransfer, .pipe = 1, .moved = 2},
         transfer,
         {"Error Reading SPI"}},
        {"card cannot be opened", {}, transfer, {"Error Writing SPI"}},
        {"word delay refused", {.code = IoctlBulkTransfer, .pipe = 0}, setDelay, {"Error Setting up SPI"}},
        {"static bits refused", {.code = IoctlBulkTransfer, .pipe = 0}, bits, {"Error Setting SPI Bits"}},
        {"setup command refused, reply still read",
         {.code = IoctlBulkTransfer, .pipe = 0},
         setup,
         {"Error Setting up SPI"}},
        {"setup command and reply fail",
         {.code = IoctlBulkTransfer},
         setup,
         {"Error Setting up SPI", "Error Reading SPI"}},
        {"setup reply short",
         {.code = IoctlBulkTransfer, .pipe = 1, .moved = 1},
         setup,
         {"Error Reading SPI"}},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedEzUsbDriver d;
        const UsbCardIds ids = DefaultUsbCardIds();
        d.AddCard(0, ids.VendorId, ids.ProductIdA);
        test::TestContext tc(nullptr, &d);
        tc.ctx.device.CardAccess.FindCards();
        ASSERT_TRUE(tc.ctx.device.Cards.CurrentCard.Present);
        // The fault is added after the search, which uses bulk transfers and opens the card itself
        // and would otherwise fail before the command under test is reached.
        if (c.fault.code == 0)
            d.Device(0).opens = false;
        else
            d.Fail(c.fault);
        // A marker in the second reply word, the one ReadWord returns. It shows both that the
        // failed command stored nothing and that a later silent read hands back the old value.
        tc.ctx.device.UsbLink.LastReply[1] = 0x4242;

        c.command(tc.ctx.device.Usb);
        EXPECT_EQ(tc.messages.Texts(), c.messages);
        EXPECT_FALSE(tc.ctx.device.Cards.CurrentCard.Present);
        EXPECT_EQ(tc.ctx.device.UsbLink.LastReply[1], 0x4242);  // a failed transfer receives nothing
        EXPECT_EQ(d.openHandles, 0);

        // Not ready now: every command is silent and opens nothing.
        const int requests = d.requests;
        // Openings are counted apart from requests, since a command could open the card and close
        // it without sending a request.
        const std::size_t opens = d.opened.size();
        tc.ctx.device.Usb.Transfer(std::array<int32_t, 2>{});
        uint8_t delay = 5;
        tc.ctx.device.Usb.SetWordDelay(delay);
        tc.ctx.device.Usb.SetStaticBits(0x10);
        tc.ctx.device.Usb.ReadSetup();
        EXPECT_EQ(tc.ctx.device.Usb.ReadWord(4), 0x4242);  // the stale element 2
        EXPECT_EQ(d.requests, requests);
        EXPECT_EQ(d.opened.size(), opens);
        EXPECT_EQ(tc.messages.Texts(), c.messages);
    }
}

// The command itself gets through and just the reply fails. The delay ends at 0 and not at the
// earlier 33, so an old value cannot pass for one read from the card.
TEST_F(UsbSpiLinkTest, ReadSetupLeavesDelayZeroWhenTheReplyFails) {
    link().UsbWordDelay = 33;
    driver.Fail({.code = IoctlBulkTransfer, .pipe = 1});
    t.ctx.device.Usb.ReadSetup();
    EXPECT_EQ(link().UsbWordDelay, 0);
}

// Uses no fixture, because the fixture's constructor would find a card. No search has run, so the
// state still has its initial values: a delay of 25, static bits of 0x78 and a reply word of 0.
TEST(UsbSpiLinkNoCard, CommandsDoNothingWithoutACard) {
    ScriptedEzUsbDriver driver;
    test::TestContext t(nullptr, &driver);
    uint8_t delay = 0;
    t.ctx.device.Usb.Transfer(std::array<int32_t, 2>{});
    t.ctx.device.Usb.SetWordDelay(delay);
    t.ctx.device.Usb.SetStaticBits(0x08);
    t.ctx.device.Usb.ReadSetup();
    EXPECT_EQ(t.ctx.device.Usb.ReadWord(4), 0);
    // With a card ready, 0 would have been raised to 1, so readiness has to be checked before the
    // argument is corrected.
    EXPECT_EQ(delay, 0);  // not even the caller's variable is touched
    EXPECT_EQ(t.ctx.device.UsbLink.UsbWordDelay, 25);
    EXPECT_EQ(t.ctx.device.UsbLink.UsbStaticBits, 0x78);
    EXPECT_TRUE(driver.opened.empty());
    EXPECT_EQ(driver.requests, 0);
    EXPECT_TRUE(t.messages.Texts().empty());
}

}  // namespace
}  // namespace kyrin
