/*
 * Runs the card search, and the single driver calls beneath it, against a scripted driver whose
 * requests can be made to fail or come up short. A search opens the slots, keeps devices whose
 * vendor and product IDs match, identifies them by their strings, revision and pipe table, and
 * selects the first one that passed. The outcome lands in the shared Cards state and in the word
 * delay of UsbLink, which the tests compare together with the messages shown. Cards and faults
 * have to be in place before the search starts. The tests of single calls open a card themselves
 * and close it again.
 */
#include "link/usb_card_access.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "support/scripted_ezusb_driver.h"
#include "support/test_context.h"
#include "wire/usb_card_ids.h"
#include "wire/usb_wire.h"

namespace kyrin {
namespace {

using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;
using test::ScriptedEzUsbDriver;
using test::ScriptedFault;

const UsbCardIds Ids = DefaultUsbCardIds();
// Shown when no slot held a card with matching IDs. The next text is for the other case: a card
// matched and was counted, but its identification failed.
const std::string NoCards = "No USB Buffers Found, Please Verify Setup and Restart";
const std::string NoValidCards = "No Valid USB Buffers Found, Please Verify Setup and Restart";
const std::string BoardInfo = "Error getting Board Info";

// Slots and faults for one search, with the state expected afterwards. A card counts in cardCount
// once its IDs match, even if it then fails identification, so cardCount can exceed the number of
// true entries in present. The value of selected is the lowest present slot, or -1 for none. An
// empty present means four times false, and more may be null.
struct EnumerationCase {
    const char* name;
    std::function<void(ScriptedEzUsbDriver&)> setup;
    int16_t cardCount;
    int16_t selected;
    std::array<bool, 4> present;
    Strings messages;
    std::function<void(const test::TestContext&)> more;
};

TEST(UsbCardAccess, FindCardsEnumeratesAndSelectsTheFirstPresentCard) {
    const std::vector<EnumerationCase> cases{
        {"no card", [](ScriptedEzUsbDriver&) {}, 0, -1, {}, {NoCards}, nullptr},
        {"one full-speed Quenta at slot 2",
         [](ScriptedEzUsbDriver& d) { d.AddCard(2, Ids.VendorId, Ids.ProductIdB, false); },
         1,
         2,
         {false, false, true, false},
         {},
         [](const test::TestContext& t) {
             const UsbCardInfo& c = t.ctx.device.Cards.CurrentCard;
             EXPECT_EQ(c.Name, "Ezusb-2");
             EXPECT_EQ(c.CardType, "Quenta");
             EXPECT_EQ(c.Speed, "1.1");
             EXPECT_EQ(c.Descriptor0, "Kyrin");
             EXPECT_EQ(c.Descriptor1, "SPI Card");
             EXPECT_FLOAT_EQ(c.Rev, 1.5f);
             // The word delay follows the speed of the selected card: 35 at full speed here, 10
             // for the high-speed card in the next case.
             EXPECT_EQ(t.ctx.device.UsbLink.UsbWordDelay, 35);
             EXPECT_TRUE(t.ctx.device.Cards.UsbCards[0].Name.empty());
         }},
        {"two high-speed cards at slots 1 and 3",
         [](ScriptedEzUsbDriver& d) {
             d.AddCard(1, Ids.VendorId, Ids.ProductIdA);
             d.AddCard(3, Ids.VendorId, Ids.ProductIdB);
         },
         2,
         1,
         {false, true, false, true},
         {},
         [](const test::TestContext& t) {
             EXPECT_EQ(t.ctx.device.Cards.CurrentCard.CardType, "Dravik");
             EXPECT_EQ(t.ctx.device.Cards.CurrentCard.Speed, "2");
             EXPECT_EQ(t.ctx.device.Cards.UsbCards[3].Name, "Ezusb-3");
             EXPECT_EQ(t.ctx.device.UsbLink.UsbWordDelay, 10);
         }},
        {"string descriptor 2 unreadable on the only card",
         [](ScriptedEzUsbDriver& d) {
             d.AddCard(0, Ids.VendorId, Ids.ProductIdA);
             // No slot is named because there is one card. Its IDs matched before the string
             // failed, so the count stays 1 while nothing is selected, and both messages appear in
             // that order.
             d.Fail({.code = IoctlGetStringDescriptor, .stringIndex = 2});
         },
         1,
         -1,
         {},
         {BoardInfo, NoValidCards},
         nullptr},
        {"one good card beside one failing its identification",
         [](ScriptedEzUsbDriver& d) {
             d.AddCard(0, Ids.VendorId, Ids.ProductIdA);
             d.AddCard(1, Ids.VendorId, Ids.ProductIdA);
             // Both cards carry the same IDs, so the slot number confines the fault to the first.
             // The search must go on to slot 1 and select it, and NoValidCards must not appear.
             d.Fail({.code = IoctlGetStringDescriptor, .slot = 0, .stringIndex = 2});
         },
         2,
         1,
         {false, true, false, false},
         {BoardInfo},
         nullptr},
        {"wrong product ID",
         [](ScriptedEzUsbDriver& d) { d.AddCard(0, Ids.VendorId, 0x9999); },
         0,
         -1,
         {},
         {NoCards},
         nullptr},
        {"wrong vendor ID",
         [](ScriptedEzUsbDriver& d) { d.AddCard(0, 0x1234, Ids.ProductIdA); },
         0,
         -1,
         {},
         {NoCards},
         nullptr},
        {"failing device descriptor is skipped, not judged on the previous slot's bytes",
         [](ScriptedEzUsbDriver& d) {
             d.AddCard(0, Ids.VendorId, Ids.ProductIdA);
             d.AddCard(1, Ids.VendorId, Ids.ProductIdA);
             // Slot 0 is read first and its descriptor matches. If those bytes were judged again
             // after the failed request for slot 1, the count would be 2 instead of 1.
             d.Fail({.code = IoctlGetDeviceDescriptor, .slot = 1});
         },
         1,
         0,
         {true, false, false, false},
         {},
         [](const test::TestContext& t) { EXPECT_TRUE(t.ctx.device.Cards.UsbCards[1].Name.empty()); }},
        {"device descriptor too short to hold the IDs is skipped",
         [](ScriptedEzUsbDriver& d) {
             d.AddCard(0, Ids.VendorId, Ids.ProductIdA);
             // In a USB device descriptor the vendor ID occupies bytes 8 and 9 and the product ID
             // bytes 10 and 11. Ten bytes therefore end just before the product ID.
             d.Fail({.code = IoctlGetDeviceDescriptor, .moved = 10});
         },
         0,
         -1,
         {},
         {NoCards},
         nullptr},
        {"slot that cannot be opened is skipped silently",
         [](ScriptedEzUsbDriver& d) {
             d.AddCard(0, Ids.VendorId, Ids.ProductIdA).opens = false;
             d.AddCard(2, Ids.VendorId, Ids.ProductIdA);
         },
         1,
         2,
         {false, false, true, false},
         {},
         nullptr},
    };
    for (const EnumerationCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedEzUsbDriver driver;
        c.setup(driver);
        test::TestContext t(nullptr, &driver);
        // Without this, a search that finds nothing would pass the Present check below even if it
        // never cleared the flag.
        t.ctx.device.Cards.CurrentCard.Present = true;  // left from an earlier search
        t.ctx.device.CardAccess.FindCards();
        EXPECT_EQ(t.ctx.device.Cards.CardCount, c.cardCount);
        EXPECT_EQ(t.ctx.device.Cards.SelectedCard, c.selected);
        EXPECT_EQ(t.ctx.device.Cards.CurrentCard.Present, c.selected >= 0);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(t.ctx.device.Cards.UsbCards[i].Present, c.present[i]) << "slot " << i;
        EXPECT_EQ(t.messages.Texts(), c.messages);
        for (const auto& m : t.messages.shown) {
            EXPECT_FALSE(m.title.has_value());
            EXPECT_EQ(m.icon, MessageIcon::None);
        }
        EXPECT_EQ(driver.openHandles, 0);  // every card opened was closed
        if (c.more) c.more(t);
    }
}

// Breaks the identification at one step after another. Whatever the step, the card stays counted,
// is not present, and gives a single message. EnumerateCards is called instead of FindCards, which
// would add NoValidCards to the messages.
TEST(UsbCardAccess, BoardInfoFailsOnEveryBrokenStep) {
    struct Case {
        const char* name;
        ScriptedFault fault;
    };
    // A fault without moved makes the request fail, while one with moved lets it succeed with that
    // byte count. The nth request is counted from 1: a string takes two requests, the first for
    // its length and the second for its body.
    const std::vector<Case> cases{
        {"string 1 unreadable", {.code = IoctlGetStringDescriptor, .stringIndex = 1}},
        {"string length unreadable", {.code = IoctlGetStringDescriptor, .nth = 1}},
        {"string body unreadable", {.code = IoctlGetStringDescriptor, .nth = 2}},
        {"revision command fails", {.code = IoctlBulkTransfer, .pipe = 0, .nth = 1}},
        {"revision reply fails", {.code = IoctlBulkTransfer, .pipe = 1, .nth = 1}},
        {"revision reply short", {.code = IoctlBulkTransfer, .pipe = 1, .nth = 1, .moved = 1}},
        {"pipe table fails", {.code = IoctlGetPipeInfo}},
        {"pipe table cut before pipe 3", {.code = IoctlGetPipeInfo, .moved = 76}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedEzUsbDriver driver;
        driver.AddCard(0, Ids.VendorId, Ids.ProductIdA);
        driver.Fail(c.fault);
        test::TestContext t(nullptr, &driver);
        t.ctx.device.CardAccess.EnumerateCards();
        EXPECT_EQ(t.ctx.device.Cards.CardCount, 1);
        EXPECT_FALSE(t.ctx.device.Cards.UsbCards[0].Present);
        EXPECT_EQ(t.messages.Texts(), Strings{BoardInfo});
    }
    // A pipe 3 of size 0 fails too.
    ScriptedEzUsbDriver driver;
    // Here the table arrives whole but holds an unusable size. The cut table above comes to the
    // same end, since GetPipeInfo zeroes the part that did not arrive.
    driver.AddCard(0, Ids.VendorId, Ids.ProductIdA).pipeSizes[3] = 0;
    test::TestContext t(nullptr, &driver);
    t.ctx.device.CardAccess.EnumerateCards();
    EXPECT_EQ(t.messages.Texts(), Strings{BoardInfo});
}

TEST(UsbCardAccess, StringDescriptorsReadTwiceAndBuildTextFromWhatArrived) {
    ScriptedEzUsbDriver driver;
    test::ScriptedDevice& card = driver.AddCard(0, Ids.VendorId, Ids.ProductIdA);
    // The first byte is the descriptor's length: 2 header bytes plus 4 characters of 2 bytes each
    // make 10.
    card.strings[1] = {10, 3, 'A', 0, 'B', 0, 'C', 0, 'D', 0};
    // A length below the 2 header bytes leaves no text. The result is an empty string, not "None",
    // which stands for a string that could not be read.
    card.strings[2] = {1, 3};
    // The text is limited by what arrived: 4 bytes less the 2 header bytes leave one character,
    // "X".
    card.strings[3] = {200, 3, 'X', 0};  // claims 200 bytes, sends 4
    test::TestContext t(nullptr, &driver);
    UsbCardAccess& access = t.ctx.device.CardAccess;
    const UsbHandle h = access.OpenCard("Ezusb-0");
    ASSERT_NE(h, 0);
    EXPECT_EQ(access.GetStringDescriptor(h, 1), "ABCD");
    EXPECT_EQ(access.GetStringDescriptor(h, 2), "");
    EXPECT_EQ(access.GetStringDescriptor(h, 3), "X");
    EXPECT_EQ(access.GetStringDescriptor(h, 4), "None");
    EXPECT_EQ(access.GetStringDescriptor(0, 1), "None");
    access.CloseCard(h);

    // The length request succeeds but delivers 0 bytes, so success alone must not be taken as
    // proof that there is a length to use.
    driver.Fail({.code = IoctlGetStringDescriptor, .nth = 1, .moved = 0});
    const UsbHandle h2 = access.OpenCard("Ezusb-0");
    EXPECT_EQ(access.GetStringDescriptor(h2, 1), "None");  // no length byte arrived
    access.CloseCard(h2);
}

// The length is both input and output. The caller's 100 and the driver's 5000 both exceed the
// 4-byte buffer, and the call has to report 4, or a caller looping over the count would run past
// the end.
TEST(UsbCardAccess, BulkTransferNeverTrustsACountBeyondItsBuffer) {
    ScriptedEzUsbDriver driver;
    driver.AddCard(0, Ids.VendorId, Ids.ProductIdA);
    driver.Fail({.code = IoctlBulkTransfer, .moved = 5000});
    test::TestContext t(nullptr, &driver);
    UsbCardAccess& access = t.ctx.device.CardAccess;
    const UsbHandle h = access.OpenCard("Ezusb-0");
    std::array<uint8_t, 4> buffer{};
    uint32_t length = 100;  // more than the buffer holds
    EXPECT_EQ(access.BulkTransfer(h, 1, buffer, length), IoctlSuccess);
    EXPECT_EQ(length, 4u);
    access.CloseCard(h);

    uint32_t untouched = 4;
    // A zero handle must be turned away with -2 before the driver is asked, which the unchanged
    // request count shows.
    const int before = driver.requests;
    EXPECT_EQ(access.BulkTransfer(0, 0, buffer, untouched), -2);
    EXPECT_EQ(driver.requests, before);
}

TEST(UsbCardAccess, GetPipeInfoClearsWhatTheDriverDidNotFill) {
    ScriptedEzUsbDriver driver;
    driver.AddCard(0, Ids.VendorId, Ids.ProductIdA);
    driver.Fail({.code = IoctlGetPipeInfo, .moved = 20});
    test::TestContext t(nullptr, &driver);
    std::array<uint8_t, PipeInfoBufferSize> table;
    // A nonzero fill makes the boundary visible. With 20 bytes reported, indexes 0 to 19 keep
    // their content and clearing starts at index 20.
    table.fill(0xEE);
    const UsbHandle h = t.ctx.device.CardAccess.OpenCard("Ezusb-0");
    EXPECT_EQ(t.ctx.device.CardAccess.GetPipeInfo(h, table), IoctlSuccess);
    EXPECT_EQ(table[19], 0xEE);
    EXPECT_EQ(table[20], 0);
    // Had the fill survived here, 0xEE bytes would be read as a packet size and a missing pipe
    // would look usable.
    EXPECT_EQ(PipeMaxPacketSize(table, 3), 0);
    t.ctx.device.CardAccess.CloseCard(h);
}

class CommaLocale final : public Locale {
  public:
    char DecimalSeparator() override { return ','; }
};

// The context is put together by hand so that it gets the comma locale. The full-speed card
// matters too: a high-speed card's "2" has no separator to check.
TEST(UsbCardAccess, FullSpeedIsWrittenWithTheLocaleDecimalSeparator) {
    ScriptedEzUsbDriver driver;
    driver.AddCard(0, Ids.VendorId, Ids.ProductIdA, false);
    VirtualClock clock;
    VirtualDelay delay(clock);
    test::RecordingMessages messages;
    test::NullPortIo port;
    CommaLocale comma;
    // The services are declared ahead of the context, so they are destroyed after it.
    Context ctx(Services{clock, delay, messages, port, driver, comma});
    ctx.device.CardAccess.FindCards();
    EXPECT_EQ(ctx.device.Cards.CurrentCard.Speed, "1,1");
}

}  // namespace
}  // namespace kyrin
