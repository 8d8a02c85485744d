// The USB card windows against the simulated card and sensor, end to end.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "base/number_format.h"
#include "sim/simulation.h"
#include "support/ui/qt_find.h"
#include "support/ui/qt_test_environment.h"
#include "ui/link/usb_debug_window.h"
#include "ui/link/usb_select_window.h"
#include "wire/spi_frames.h"
#include "wire/usb_card_ids.h"

namespace kyrin {
namespace {

using test::Find;

// The members build on each other from top to bottom: sim needs simClock, t takes pointers to the
// port and card inside sim, and select uses t. Changing the order would pass on objects that are
// not built yet.
struct SimulatedCardWindows {
    explicit SimulatedCardWindows(int model) : sim(simClock, model) {}
    VirtualClock simClock;
    Simulation sim;
    test::TestEnvironment t{&sim.port, &sim.card, DefaultUsbCardIds()};
    UsbSelectWindow select{t.env, &t.owner};
};

// Sends the read frame of PROD_ID twice by hand; the second word read back is the answer.
void TransferProductIdReadTwice(QDialog& debug) {
    const QString frame = QString::fromStdString(HexDigits(ReadFrame(86)));
    // The answer to a read comes back with the following word, so two words are sent and the
    // second only fetches the answer to the first.
    Find<QLineEdit>(debug, "txtNumWords").setText("2");
    Find<QLineEdit>(debug, "txtWriteSpi", 1).setText(frame);
    Find<QLineEdit>(debug, "txtWriteSpi", 2).setText(frame);
    Find<QPushButton>(debug, "cmdWriteSpi").click();
}

TEST(UsbCardWindowsOnTheSimulator, SearchFindsTheCardAndAManualTransferReadsTheModel) {
    // Two models show that the number comes from the simulated sensor and is not a fixed text.
    for (int model : {27125, 27120}) {
        SCOPED_TRACE(model);
        SimulatedCardWindows w(model);
        w.select.show();
        EXPECT_TRUE(w.t.toolkit.Texts().empty());
        EXPECT_TRUE(Find<QRadioButton>(w.select, "optUsbPort", 0).isChecked());
        EXPECT_EQ(w.t.ctx.device.Cards.CurrentCard.Name, "Ezusb-0");
        EXPECT_TRUE(w.t.ctx.device.Cards.CurrentCard.Present);
        EXPECT_EQ(Find<QLineEdit>(w.select, "txtDescript0", 0).text(), SimulatedUsbCard::Descriptor1Text);
        EXPECT_EQ(Find<QLineEdit>(w.select, "txtSpeed", 0).text(), "2.0");

        QString readBack;
        // The callback must be set before the click on cmdDebugUsb, as it does its work while the
        // debug window is being shown.
        w.t.toolkit.OnShowModal([&](QDialog& debug) {
            EXPECT_EQ(Find<QLineEdit>(debug, "txtUsbPort", 0).text(), "0 - Dravik");
            EXPECT_EQ(Find<QLineEdit>(debug, "txtLoopDelay").text(), "10");  // high speed
            TransferProductIdReadTwice(debug);
            readBack = Find<QLineEdit>(debug, "txtReadSpi", 2).text();
        });
        Find<QPushButton>(w.select, "cmdDebugUsb").click();
        // The answer is compared as upper-case hex: 27125 is 69F5 and 27120 is 69F0.
        EXPECT_EQ(readBack, QString::number(model, 16).toUpper());
        EXPECT_TRUE(w.t.toolkit.Texts().empty());
        // No card handle may stay open once the transfer is done and the debug window has been
        // left.
        EXPECT_EQ(w.sim.card.OpenHandles(), 0);
    }
}

TEST(UsbCardWindowsOnTheSimulator, CardUnpluggedDuringTheLoopLeavesTheProgramUsable) {
    SimulatedCardWindows w(27125);
    UsbDebugWindow debug(w.t.env, &w.t.owner);
    debug.show();
    // With 0 commands left the card is gone from the third event pass on, and the next command
    // fails.
    w.t.toolkit.OnDoEvents(3, [&] { w.sim.card.UnplugAfterCommands(0); });
    TransferProductIdReadTwice(debug);
    Find<QPushButton>(debug, "cmdLoop").click();
    EXPECT_EQ(w.t.toolkit.Texts(), std::vector<std::string>{"Error Writing SPI"});
    // The button has its idle text again, so the failure has ended the loop and not just shown a
    // message.
    EXPECT_EQ(Find<QPushButton>(debug, "cmdLoop").text(), "Loop");
    EXPECT_TRUE(Find<QRadioButton>(debug, "optUsbPort", 4).isChecked());
    EXPECT_FALSE(w.t.ctx.device.Cards.CurrentCard.Present);

    // Plugged in again, a search finds it and transfers work.
    w.sim.card.SetPlugged(true);
    // The earlier error is cleared so that the last check sees only messages from the new search
    // and transfer.
    w.t.toolkit.ClearMessages();
    Find<QPushButton>(debug, "cmdFindEzUsb").click();
    TransferProductIdReadTwice(debug);
    EXPECT_EQ(Find<QLineEdit>(debug, "txtReadSpi", 2).text(), "69F5");
    EXPECT_TRUE(w.t.toolkit.Texts().empty());
}

}  // namespace
}  // namespace kyrin
