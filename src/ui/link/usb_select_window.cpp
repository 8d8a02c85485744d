/*
 * Lists the cards of the four driver slots in a dialog and makes the chosen one current. Each
 * showing goes through Form_Activate, which runs a search or redraws the last one, and a slot
 * number of 0 or more that comes back goes to SelectUsbPort. Clicks and program selections meet in
 * optUsbPort_Click, which writes the choice to the shared device state. Closing only hides the
 * dialog, so hideEvent is where the opener is told.
 */
#include "ui/link/usb_select_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "base/number_format.h"
#include "ui/link/usb_card_rows.h"
#include "ui/link/usb_debug_window.h"
#include "ui/toolkit/controls.h"
#include "ui/toolkit/window_support.h"

namespace kyrin {

// A revision of 2 is written "2.0", or "2,0" where the separator is a comma.
std::string UsbRevText(float rev, char decimalSeparator) {
    return FormatNumber(rev, "0.0", decimalSeparator);
}

std::string UsbSpeedText(const std::string& speed, char decimalSeparator) {
    // The speed is held as locale text ("2", "1.1" or "1,1"); a text that is no number shows as it is.
    if (!IsNumber(speed, decimalSeparator)) return speed;
    // LeadingNumber is handed text with a period whatever the locale: "1,1" goes in as "1.1", and
    // FormatNumber then writes the locale's separator.
    std::string period = speed;
    for (char& c : period)
        if (c == decimalSeparator) c = '.';
    return FormatNumber(LeadingNumber(period), "0.0", decimalSeparator);
}

namespace {

// The slot number goes into both texts, so slot 2 under "Speed" gives "Speed EzUsb2" and no two
// boxes read alike.
QLineEdit* Column(QWidget* parent, const char* name, int slot, const char* heading) {
    return MakeReadOnlyBox(parent, ArrayName(name, slot),
                           QStringLiteral("%1 EzUsb%2").arg(heading).arg(slot));
}

}  // namespace

UsbSelectWindow::UsbSelectWindow(AppEnvironment& env, QWidget* owner)
    : QDialog(owner), env_(env), owner_(owner) {
    setObjectName("frmUSBselect");
    setWindowTitle("USB SPI Card Selection");
    UseFixedDialogBorder(*this);

    frameBufferSetup = MakeFrame(this, "frameBufferSetup", "Buffer Select");
    auto* grid = new QGridLayout(frameBufferSetup);
    const char* headings[] = {"Descriptor0", "Rev", "Speed"};
    for (int c = 0; c < 3; ++c)
        grid->addWidget(MakeLabel(frameBufferSetup, ArrayName("lblHeading", c), headings[c]), 0, c + 1);
    // Options 0 to 3 stand for the slots and 4 for "None". The text box arrays have four entries,
    // so the loop must leave before it indexes them with 4.
    for (int i = 0; i <= 4; ++i) {
        const QString caption = i < 4 ? QStringLiteral("EzUsb%1").arg(i) : QStringLiteral("None");
        optUsbPort[i] = MakeOption(frameBufferSetup, ArrayName("optUsbPort", i), caption);
        grid->addWidget(optUsbPort[i], i + 1, 0);
        // The clicked signal comes from the user and not from setChecked, which is why
        // SelectUsbPort calls the handler itself.
        connect(optUsbPort[i], &QRadioButton::clicked, this, [this, i] { optUsbPort_Click(i); });
        if (i == 4) break;
        txtDescript0[i] = Column(frameBufferSetup, "txtDescript0", i, "Descriptor0");
        txtDriverRev[i] = Column(frameBufferSetup, "txtDriverRev", i, "Rev");
        txtSpeed[i] = Column(frameBufferSetup, "txtSpeed", i, "Speed");
        txtDescript0[i]->setMinimumWidth(160);
        txtDriverRev[i]->setMaximumWidth(50);
        txtSpeed[i]->setMaximumWidth(50);
        grid->addWidget(txtDescript0[i], i + 1, 1);
        grid->addWidget(txtDriverRev[i], i + 1, 2);
        grid->addWidget(txtSpeed[i], i + 1, 3);
    }

    cmdFindEzUsb = MakeButton(this, "cmdFindEzUsb", "Search");
    cmdDebugUsb = MakeButton(this, "cmdDebugUsb", "Debug");
    cmdExit = MakeButton(this, "cmdExit", "OK");
    connect(cmdFindEzUsb, &QPushButton::clicked, this, [this] { cmdFindEzUsb_Click(); });
    connect(cmdDebugUsb, &QPushButton::clicked, this, [this] { cmdDebugUsb_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdFindEzUsb);
    buttons->addWidget(cmdDebugUsb);
    buttons->addStretch();
    buttons->addWidget(cmdExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frameBufferSetup);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    PlaceAtOwnerTopLeft(*this, owner);
    SetReadingTabOrder(*this);
}

UsbSelectWindow::~UsbSelectWindow() {
    // The debug window can outlive this one and its callback holds this pointer, so the callback
    // is taken away here. If the debug window went first, the QPointer is already null.
    if (debug_) debug_->SetOnHidden(nullptr);
}

UsbDebugWindow* UsbSelectWindow::DebugWindow() const {
    return debug_;
}

void UsbSelectWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example on restoring a minimised window,
    // and must not start a search.
    if (!event->spontaneous()) Form_Activate();
}

void UsbSelectWindow::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous() && onHidden_) onHidden_();
}

void UsbSelectWindow::closeEvent(QCloseEvent* event) {
    // The close box takes the same path as "OK". Ignoring the event leaves the dialog merely
    // hidden, ready for the next showing.
    cmdExit_Click();
    event->ignore();
}

void UsbSelectWindow::Form_Activate() {
    if (!skipNextSearch_) return cmdFindEzUsb_Click();
    // The flag serves one activation; cleared here, it lets the next one search again.
    skipNextSearch_ = false;
    if (const int selected = ShowCards(env_.ctx, Rows()); selected >= 0) SelectUsbPort(selected);
}

std::array<UsbCardRow, 4> UsbSelectWindow::Rows() const {
    std::array<UsbCardRow, 4> rows;
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = {.option = optUsbPort[i],
                   .descriptor0 = txtDescript0[i],
                   .rev = txtDriverRev[i],
                   .speed = txtSpeed[i]};
    return rows;
}

void UsbSelectWindow::cmdFindEzUsb_Click() {
    if (const int selected = SearchAndShowCards(env_.ctx, Rows()); selected >= 0) SelectUsbPort(selected);
}

void UsbSelectWindow::SelectUsbPort(int index) {
    // The index must be 0 to 4, as it is used unchecked on the option array.
    optUsbPort[index]->setChecked(true);
    optUsbPort_Click(index);
}

void UsbSelectWindow::optUsbPort_Click(int index) {
    Context& ctx = env_.ctx;
    if (index < 4) {
        // The card is made current before the stored word delay and static bits are set again, so
        // both calls run with the new card in place.
        ctx.device.Cards.CurrentCard = ctx.device.Cards.UsbCards[index];
        ctx.device.Usb.SetWordDelay(ctx.device.UsbLink.UsbWordDelay);
        ctx.device.Usb.SetStaticBits(ctx.device.UsbLink.UsbStaticBits);
    } else {
        // "None" clears just the Present mark, and also stops a transfer loop that may still be
        // running in the debug window.
        ctx.device.Cards.CurrentCard.Present = false;
        ctx.session.UsbLoopStop = true;
    }
}

void UsbSelectWindow::cmdDebugUsb_Click() {
    if (!debug_) {
        // The parent is this dialog's owner where there is one, so the debug window can stay alive
        // after this dialog is destroyed.
        debug_ = new UsbDebugWindow(env_, owner_ ? owner_ : this);
        // Coming back from the debug window makes this window active again, which searches.
        debug_->SetOnHidden([this] {
            if (isVisible()) Form_Activate();
        });
    }
    env_.toolkit.ShowModal(*debug_);
}

void UsbSelectWindow::cmdExit_Click() {
    hide();
}

}  // namespace kyrin
