/*
 * Drives the USB card setup window through its real widgets while a scripted driver plays the card
 * and a scripted toolkit stands in for message boxes and event passes. Showing the window starts a
 * card search; the tests then type, click or press Enter and compare the widgets with the packets
 * the driver recorded and the link settings in the shared context. The loop tests hook code onto
 * numbered event passes, because the click that starts the loop returns only when the loop has
 * ended. Such hooks must therefore be registered before that click.
 */
#include "ui/link/usb_debug_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "support/scripted_ezusb_driver.h"
#include "support/ui/qt_find.h"
#include "support/ui/qt_test_environment.h"
#include "ui/link/usb_select_window.h"
#include "ui/main_window/main_window.h"

namespace kyrin {
namespace {

using test::Find;

constexpr UsbCardIds Ids{0x1234, 0x0A01, 0x0A02};
const std::string NoBuffer = "Please Select a Buffer first";

// The window is built here but not shown, so a test can add cards and change link settings before
// the first search runs.
class UsbDebugWindowTest : public ::testing::Test {
  protected:
    // Index 0 to 3 picks the radio button of a card slot; 4 is the "None" choice.
    QRadioButton& Opt(int i) { return Find<QRadioButton>(window, "optUsbPort", i); }
    QLineEdit& Box(const char* name, int i) { return Find<QLineEdit>(window, name, i); }
    QLineEdit& Box(const char* name) { return Find<QLineEdit>(window, name); }
    QPushButton& Button(const char* name) { return Find<QPushButton>(window, name); }
    QCheckBox& Cs(int n) { return Find<QCheckBox>(window, "chkStaticBits", n); }
    // True only when both frames are enabled, so a false result means that at least one of them is
    // disabled.
    bool FramesEnabled() {
        return Find<QGroupBox>(window, "frameSPIsetup").isEnabled() &&
               Find<QGroupBox>(window, "frameManual").isEnabled();
    }
    // Sends the key press straight to the box. sendEvent handles it before returning and does not
    // take ownership, so the event can live on the stack.
    void PressEnter(QLineEdit& box) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(&box, &press);
    }
    // Picks the recorded packets whose first byte is the given command code, in the order they
    // were sent. In these tests 1 reads the setup, 11 sets the delay, 12 sets the static bits, and
    // 13 and 14 transfer words for the two polarities. The result is empty if no such packet was
    // sent, so a test must have caused one before it calls back().
    std::vector<std::vector<uint8_t>> Commands(uint8_t code) {
        std::vector<std::vector<uint8_t>> s;
        for (const auto& p : driver.sent)
            if (!p.bytes.empty() && p.bytes[0] == code) s.push_back(p.bytes);
        return s;
    }
    // A card at slot 2 whose setup reads back as delay 40 and static bits 0x30.
    void CardAtSlot2() {
        auto& d = driver.AddCard(2, Ids.VendorId, Ids.ProductIdB, false);
        // Both values differ from the 35 and 0x78 that the window sends on selection, so a test
        // can tell what was read back from what was sent.
        d.setup = {40, 0x30};
        // The read-back is shown as 16-bit words, high byte first: 0x12, 0x34 appears as 1234 and
        // 0xAB, 0xCD as ABCD.
        d.transferFill = {0x12, 0x34, 0xAB, 0xCD};
    }

    // Declaration order matters: the environment takes the driver and the window takes the
    // environment, so they must be constructed in this order and destroyed in reverse.
    test::ScriptedEzUsbDriver driver;
    test::TestEnvironment t{nullptr, &driver, Ids};
    UsbDebugWindow window{t.env, &t.owner};
};

// Runs without show(), so no search has happened and these are the values that construction
// leaves.
TEST_F(UsbDebugWindowTest, StartsWithItsControlsInTheirInitialState) {
    EXPECT_EQ(window.objectName(), "frmUSBdebug");
    EXPECT_EQ(window.windowTitle(), "USB SPI Card Setup");
    EXPECT_EQ(window.pos(), t.owner.pos());
    const std::pair<const char*, const char*> frames[] = {{"frameBufferSetup", "Buffer Select"},
                                                          {"frameSPIsetup", "SPI Setup"},
                                                          {"frameSpiChan", "Csel Channel"},
                                                          {"frameSpiStatic", "Static Bits"},
                                                          {"frameManual", "Manual Setup"}};
    for (auto [name, title] : frames) EXPECT_EQ(Find<QGroupBox>(window, name).title(), title);
    EXPECT_FALSE(FramesEnabled());
    EXPECT_EQ(Box("txtLoopDelay").text(), "10");
    EXPECT_EQ(Button("cmdPolarity").text(), "Pos");
    for (int n = 2; n <= 5; ++n) {
        EXPECT_TRUE(Cs(n).isChecked());
        EXPECT_EQ(Cs(n).text(), QStringLiteral("CS%1").arg(n));
    }
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(Find<QRadioButton>(window, "optSpiChan", n).text(), QStringLiteral("Chan%1").arg(n));
    for (int i = 1; i <= 16; ++i) EXPECT_EQ(Box("txtWriteSpi", i).text(), "0");
    EXPECT_EQ(Box("txtNumWords").text(), "1");
    const std::pair<const char*, const char*> buttons[] = {
        {"cmdFindEzUsb", "Search"}, {"cmdReadDelay", "Read"}, {"cmdSetSpiBits", "Set Bits"},
        {"cmdReadBits", "Read"},    {"cmdWriteSpi", "Write"}, {"cmdLoop", "Loop"},
        {"cmdExit", "OK"}};
    for (auto [name, caption] : buttons) EXPECT_EQ(Button(name).text(), caption);
    EXPECT_EQ(Box("txtLoopDelay").accessibleName(), "Delay between words (uS)");
}

TEST_F(UsbDebugWindowTest, ActivationWithOneCardFillsTheListAndReadsTheCardSetup) {
    CardAtSlot2();
    t.ctx.device.UsbLink.UsbChannel = 3;
    // Set before show(), so the window has to pick it up from the link settings. The caption
    // starts as "Pos", so "Neg" further down proves that it was refreshed.
    t.ctx.device.UsbLink.UsbPolarity = false;
    window.show();
    EXPECT_TRUE(t.toolkit.Texts().empty());
    EXPECT_TRUE(Opt(2).isChecked());
    EXPECT_EQ(Box("txtUsbPort", 2).text(), "2 - Quenta");
    for (int i : {0, 1, 3}) {
        EXPECT_EQ(Box("txtUsbPort", i).text(), "None");
        EXPECT_FALSE(Opt(i).isEnabled());
    }
    EXPECT_EQ(Box("txtDescript0", 2).text(), "Kyrin");
    EXPECT_EQ(Box("txtDescript1", 2).text(), "SPI Card");
    EXPECT_EQ(Box("txtDriverRev", 2).text(), "1.5");
    EXPECT_EQ(Box("txtSpeed", 2).text(), "1.1");
    EXPECT_TRUE(FramesEnabled());
    // Static bits 0x30 read back: CS3 and CS4 only.
    EXPECT_FALSE(Cs(2).isChecked());
    EXPECT_TRUE(Cs(3).isChecked());
    EXPECT_TRUE(Cs(4).isChecked());
    EXPECT_FALSE(Cs(5).isChecked());
    EXPECT_EQ(Box("txtLoopDelay").text(), "40");
    EXPECT_TRUE(Find<QRadioButton>(window, "optSpiChan", 3).isChecked());
    EXPECT_EQ(Button("cmdPolarity").text(), "Neg");
    // The selection sent the static bits, then the delay, before reading the setup twice.
    ASSERT_GE(driver.sent.size(), 4u);
    // The size check above keeps n - 4 from wrapping around. Counting from the end leaves out
    // whatever the search sent earlier.
    const auto n = driver.sent.size();
    // 0x78 is bits 3 to 6, so CS2 to CS5 go out as set: box CSn is bit n + 1. The boxes end up
    // showing 0x30, bits 4 and 5, because the read-back comes afterwards.
    EXPECT_EQ(driver.sent[n - 4].bytes, (std::vector<uint8_t>{12, 0x78}));
    // The link's delay for this card is 35; the 40 in the box is what the card then reported.
    EXPECT_EQ(driver.sent[n - 3].bytes, (std::vector<uint8_t>{11, 35}));
    EXPECT_EQ(driver.sent[n - 2].bytes, (std::vector<uint8_t>{1}));
    EXPECT_EQ(driver.sent[n - 1].bytes, (std::vector<uint8_t>{1}));
}

// The handlers must check for a card themselves and not rely on their frames being disabled.
TEST_F(UsbDebugWindowTest, WithoutACardEveryActionAsksForABuffer) {
    window.show();
    EXPECT_EQ(t.toolkit.Texts(),
              std::vector<std::string>{"No USB Buffers Found, Please Verify Setup and Restart"});
    EXPECT_TRUE(Opt(4).isChecked());
    EXPECT_FALSE(FramesEnabled());
    // Drops the message from the search, so the count below covers the five handler calls alone.
    t.toolkit.ClearMessages();
    // The frames are disabled, so the handlers are called as a stale enabled state would.
    window.txtLoopDelay_KeyPress(13);
    window.cmdReadDelay_Click();
    window.cmdReadBits_Click();
    window.cmdSetSpiBits_Click();
    window.cmdWriteSpi_Click();
    EXPECT_EQ(t.toolkit.Texts(), std::vector<std::string>(5, NoBuffer));
    EXPECT_EQ(Box("txtLoopDelay").text(), "25");  // the box shows the link's delay
    // Covers the search as well as the handlers, since the record is never cleared.
    EXPECT_TRUE(driver.sent.empty());
}

// The frames are still enabled at the click because the window has not been told of the loss; the
// write has to notice it from the Present flag.
TEST_F(UsbDebugWindowTest, WriteAfterTheLinkFailedFallsBackToNone) {
    CardAtSlot2();
    window.show();
    t.ctx.device.Cards.CurrentCard.Present = false;  // as after a failed register read elsewhere
    // Cleared first, so that finding it true at the end shows that falling back to "None" also
    // asks a running loop to stop.
    t.ctx.session.UsbLoopStop = false;
    Button("cmdWriteSpi").click();
    EXPECT_EQ(t.toolkit.Texts(), std::vector<std::string>{NoBuffer});
    EXPECT_TRUE(Opt(4).isChecked());
    EXPECT_FALSE(FramesEnabled());
    EXPECT_TRUE(t.ctx.session.UsbLoopStop);
}

TEST_F(UsbDebugWindowTest, DelayEntriesAreLimitedOnEnterOnly) {
    CardAtSlot2();
    window.show();
    // Entries are rounded and limited to 1 to 255: "17.5" gives 18 and "300" gives 255, while text
    // that is not a number gives 1. The huge entries check that the value is limited and does not
    // wrap around in a conversion.
    struct Case {
        const char* entry;
        uint8_t sent;
    } cases[] = {{"0", 1},     {"-5", 1},     {"abc", 1},
                 {"300", 255}, {"1e40", 255}, {"99999999999999999999999", 255},
                 {"17.5", 18}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        Box("txtLoopDelay").setText(c.entry);
        PressEnter(Box("txtLoopDelay"));
        // The selection on show() and the earlier cases also sent delays, so the latest packet is
        // the one to check.
        EXPECT_EQ(Commands(11).back(), (std::vector<uint8_t>{11, c.sent}));
        EXPECT_EQ(Box("txtLoopDelay").text(), QString::number(c.sent));
    }
    // The 7 typed next is a valid delay, so an unchanged packet count shows that a key other than
    // Enter sends nothing.
    const auto before = driver.sent.size();
    Box("txtLoopDelay").setText("7");
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(&Box("txtLoopDelay"), &other);
    EXPECT_EQ(driver.sent.size(), before);
    EXPECT_TRUE(window.isVisible());  // Enter pressed no button of the window
    EXPECT_TRUE(t.toolkit.Texts().empty());
}

TEST_F(UsbDebugWindowTest, WriteSendsTheBoxesAndShowsTheReadBack) {
    CardAtSlot2();
    window.show();
    ASSERT_TRUE(test::DoAccessibleAction(Find<QRadioButton>(window, "optSpiChan", 4),
                                         QAccessibleActionInterface::toggleAction()));
    EXPECT_EQ(t.ctx.device.UsbLink.UsbChannel, 4);  // chosen by an assistive tool as by a click
    Find<QRadioButton>(window, "optSpiChan", 3).click();
    Box("txtNumWords").setText("2.5");  // half to even: 2
    Box("txtWriteSpi", 1).setText("3e00");
    Box("txtWriteSpi", 2).setText("");
    // Lies beyond the word count of 2, so the write has to clear it; otherwise old data would look
    // like part of this read-back.
    Box("txtReadSpi", 5).setText("stale");
    Button("cmdWriteSpi").click();
    EXPECT_EQ(Box("txtNumWords").text(), "2");
    EXPECT_EQ(Box("txtWriteSpi", 1).text(), "3E00");
    EXPECT_EQ(Box("txtWriteSpi", 2).text(), "0");
    // Boxes past the word count are blanked, although they started as "0".
    for (int i = 3; i <= 16; ++i) EXPECT_EQ(Box("txtWriteSpi", i).text(), "") << i;
    // The layout is command, channel, word count, then the words with the high byte first. 3E00
    // becomes 0x3E, 0x00, and the empty second box goes out as a zero word.
    EXPECT_EQ(Commands(13).back(), (std::vector<uint8_t>{13, 3, 2, 0x3E, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Box("txtReadSpi", 1).text(), "1234");
    EXPECT_EQ(Box("txtReadSpi", 2).text(), "ABCD");
    EXPECT_EQ(Box("txtReadSpi", 5).text(), "");

    // Polarity "Neg" picks the other transfer command; longer entries keep their last four digits.
    Button("cmdPolarity").click();
    EXPECT_EQ(Button("cmdPolarity").text(), "Neg");
    EXPECT_EQ(Button("cmdPolarity").accessibleName(), "Neg");  // read out as it shows
    EXPECT_FALSE(t.ctx.device.UsbLink.UsbPolarity);
    Box("txtNumWords").setText("1");
    Box("txtWriteSpi", 1).setText("1fffF");
    Button("cmdWriteSpi").click();
    EXPECT_EQ(Box("txtWriteSpi", 1).text(), "FFFF");
    EXPECT_EQ(Commands(14).back(), (std::vector<uint8_t>{14, 3, 1, 0xFF, 0xFF}));
    Button("cmdPolarity").click();
    EXPECT_TRUE(t.ctx.device.UsbLink.UsbPolarity);
}

TEST_F(UsbDebugWindowTest, WordCountsAreLimited) {
    CardAtSlot2();
    window.show();
    // Counts are limited to 1 to 16, as there are 16 word boxes: "40" becomes 16, while "0" and
    // text that is not a number become 1.
    struct Case {
        const char* entry;
        const char* shown;
    } cases[] = {{"0", "1"}, {"40", "16"}, {"2.5", "2"}, {"1e30", "16"}, {"-99999999999999999999", "1"},
                 {"x", "1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        Box("txtNumWords").setText(c.entry);
        Button("cmdWriteSpi").click();
        EXPECT_EQ(Box("txtNumWords").text(), c.shown);
        // Byte 2 of the packet is the word count, so the count sent must equal the count shown.
        EXPECT_EQ(Commands(13).back()[2], Box("txtNumWords").text().toInt());
    }
    // 5 is neither limit, so seeing it again after the box was emptied shows that the count was
    // kept and not reset.
    Box("txtNumWords").setText("5");
    Button("cmdWriteSpi").click();
    Box("txtNumWords").setText("");  // an empty box keeps the last count
    Button("cmdWriteSpi").click();
    EXPECT_EQ(Box("txtNumWords").text(), "5");
}

TEST_F(UsbDebugWindowTest, SetBitsSendsTheFourBoxes) {
    CardAtSlot2();
    window.show();
    // Each box is set explicitly because the setup read on show() has already checked CS3 and CS4.
    Cs(2).setChecked(false);
    Cs(3).setChecked(true);
    Cs(4).setChecked(false);
    Cs(5).setChecked(true);
    Button("cmdSetSpiBits").click();
    // CS3 is bit 4 (0x10) and CS5 is bit 6 (0x40), which together give 0x50.
    EXPECT_EQ(Commands(12).back(), (std::vector<uint8_t>{12, 0x50}));
    EXPECT_EQ(t.ctx.device.UsbLink.UsbStaticBits, 0x50);
    EXPECT_TRUE(t.toolkit.Texts().empty());
}

TEST_F(UsbDebugWindowTest, LoopRunsUntilStoppedByItsButton) {
    CardAtSlot2();
    window.show();
    // Runs inside the third event pass, while the first click on the button is still executing, so
    // the click made here acts as Stop.
    t.toolkit.OnDoEvents(3, [&] {
        EXPECT_EQ(Button("cmdLoop").text(), "Stop");
        EXPECT_EQ(Button("cmdLoop").accessibleName(), "Stop");
        Button("cmdLoop").click();
    });
    Button("cmdLoop").click();
    EXPECT_EQ(t.toolkit.Passes(), 3);
    EXPECT_EQ(t.toolkit.WaitingPasses(), 3);  // between transfers it sleeps for events, not spins
    EXPECT_EQ(Button("cmdLoop").text(), "Loop");
    EXPECT_EQ(Commands(13).size(), 4u);  // the first write, then one transfer per pass
    EXPECT_TRUE(t.ctx.session.UsbLoopStop);
}

TEST_F(UsbDebugWindowTest, LoopGoesOnWhileHiddenAndStopsAfterReopening) {
    CardAtSlot2();
    window.show();
    // OK hides the window but leaves the loop running; the hook for pass 4 is reached only because
    // the loop goes on.
    t.toolkit.OnDoEvents(2, [&] { Button("cmdExit").click(); });
    t.toolkit.OnDoEvents(4, [&] {
        EXPECT_FALSE(window.isVisible());
        // The call that runs the loop is still on the stack here, so the click that follows must
        // be taken as Stop and not start a second loop.
        window.show();
        Button("cmdLoop").click();
    });
    Button("cmdLoop").click();
    EXPECT_EQ(t.toolkit.Passes(), 4);
    EXPECT_EQ(Button("cmdLoop").text(), "Loop");
}

TEST_F(UsbDebugWindowTest, LoopStoppedByNoneInTheSelectionWindowAfterHiding) {
    CardAtSlot2();
    // Both windows work on the same environment, which is how "None" chosen in this one can end a
    // loop started in the other.
    UsbSelectWindow select(t.env, &t.owner);
    select.show();
    window.show();
    t.toolkit.OnDoEvents(2, [&] { window.close(); });
    t.toolkit.OnDoEvents(5, [&] { Find<QRadioButton>(select, "optUsbPort", 4).click(); });
    Button("cmdLoop").click();
    EXPECT_EQ(t.toolkit.Passes(), 5);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(Button("cmdLoop").text(), "Loop");
    EXPECT_FALSE(t.ctx.device.Cards.CurrentCard.Present);
    // One write before the passes and one for each of the five passes make 6.
    EXPECT_EQ(Commands(13).size(), 6u);
}

TEST_F(UsbDebugWindowTest, CardLostDuringTheLoopEndsItAndFallsBackToNone) {
    CardAtSlot2();
    window.show();
    // Armed in the third pass, so the loop already has good transfers behind it when a bulk
    // transfer to slot 2 fails.
    t.toolkit.OnDoEvents(
        3, [&] { driver.Fail({.code = IoctlBulkTransfer, .slot = 2, .pipe = 0, .nth = 1, .result = 0}); });
    Button("cmdLoop").click();
    // A single message: the loop must end at the failure and not repeat the error in every pass.
    EXPECT_EQ(t.toolkit.Texts(), std::vector<std::string>{"Error Writing SPI"});
    EXPECT_EQ(t.toolkit.Passes(), 4);
    EXPECT_EQ(Button("cmdLoop").text(), "Loop");
    EXPECT_TRUE(Opt(4).isChecked());
    EXPECT_FALSE(FramesEnabled());
    // Still usable: a new search finds the card again.
    Button("cmdFindEzUsb").click();
    EXPECT_TRUE(Opt(2).isChecked());
    EXPECT_TRUE(FramesEnabled());
    Button("cmdWriteSpi").click();
    EXPECT_EQ(Box("txtReadSpi", 1).text(), "1234");
}

}  // namespace
}  // namespace kyrin

namespace kyrin {
namespace {

// If the loop went on after the main window closed, the click that started it would not return and
// the program could not end.
TEST_F(UsbDebugWindowTest, ClosingTheMainWindowEndsALoopLeftRunningWhileHidden) {
    CardAtSlot2();
    // The process id keeps test processes that run at the same time from sharing a settings file.
    const auto settings =
        std::filesystem::temp_directory_path() / ("kyrin-loop-end-" + std::to_string(::getpid()));
    MainWindow main(t.env, settings);
    window.show();
    t.toolkit.OnDoEvents(2, [&] { window.hide(); });
    t.toolkit.OnDoEvents(4, [&] { main.close(); });
    // Guards against a hang: with the loop stopped at pass 20, the check for 4 passes fails
    // instead of the test never returning.
    t.toolkit.OnEveryDoEvents([&](int pass) {
        if (pass == 20) window.cmdLoop_Click();  // a loop that outlived the program: stop it, fail below
    });
    Button("cmdLoop").click();
    // remove() does not fail when the file is absent, so this holds whether or not closing wrote
    // the settings.
    std::filesystem::remove(settings);
    EXPECT_TRUE(main.Ended());
    EXPECT_EQ(t.toolkit.Passes(), 4);
    EXPECT_EQ(Button("cmdLoop").text(), "Loop");
}

}  // namespace
}  // namespace kyrin
