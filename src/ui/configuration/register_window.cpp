/*
 * Lets the user pick a register, read or write it, and list the user registers, with further
 * buttons for flash, printing and profiles. Open is the way in: it finds or creates the window
 * under its owner and runs it modally. Choosing an entry describes that table row and reads it at
 * once; reads and writes both end in ShowRead. The list index doubles as the row number in the
 * device's register table. How the window is left decides its life: the Close button hides it for
 * reuse, while a close event marks it for deletion by Open.
 */
#include "ui/configuration/register_window.h"

#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "configuration/register_listing.h"
#include "ui/toolkit/controls.h"
#include "ui/toolkit/window_support.h"

namespace kyrin {

namespace {

// Serves both as the object name set in the constructor and as the search key in Open; if the two
// differed, a kept window would never be found again.
constexpr const char* WindowName = "frmManualReg";

// The listing's columns line up when a tab stop is 11 characters of a fixed-pitch font: every
// name field, the heading's two tabs and the 20-hyphen rule all end before the second stop.
constexpr int ListingTabCharacters = 11;

// A grey box the program fills: read-only, but its text can be selected and copied.
QLineEdit* GreyBox(QWidget* parent, const char* name, const QString& accessibleName) {
    QLineEdit* box = MakeReadOnlyBox(parent, name, accessibleName);
    box->setAlignment(Qt::AlignCenter);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, QColor(192, 192, 192));
    box->setPalette(palette);
    return box;
}

// Works on a copy of the control's present font, so family and size stay as they are and only the
// weight changes.
void SetBold(QWidget& control, bool bold) {
    QFont font = control.font();
    font.setBold(bold);
    control.setFont(font);
}

// A frame whose caption alone is bold: the controls inside keep the normal weight.
void BoldCaption(QGroupBox& frame) {
    // Child widgets inherit the frame's font, so the bold set for the caption reaches them and has
    // to be taken back one by one. Call this after the children exist and before giving any of
    // them a font of its own.
    SetBold(frame, true);
    for (QWidget* child : frame.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) SetBold(*child, false);
}

}  // namespace

// Leaves the register list and the listing empty; Form_Load must run before the window is shown,
// as Open does for a new one.
RegisterWindow::RegisterWindow(AppEnvironment& env, QWidget* owner)
    : QDialog(owner), env_(env), owner_(owner) {
    setObjectName(WindowName);
    setWindowTitle("Register Information");
    UseFixedDialogBorder(*this);

    cmdUpdateFlash = MakeButton(this, "cmdUpdateFlash", "Update Flash");
    cmdClose = MakeButton(this, "cmdClose", "Close Window");
    connect(cmdUpdateFlash, &QPushButton::clicked, this, [this] { cmdUpdateFlash_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
    cmdSaveProfile = MakeButton(this, "cmdSaveProfile", "Save Profile...");
    cmdLoadProfile = MakeButton(this, "cmdLoadProfile", "Load Profile...");
    cmdCompareProfile = MakeButton(this, "cmdCompareProfile", "Compare with Profile...");
    connect(cmdSaveProfile, &QPushButton::clicked, this, [this] { cmdSaveProfile_Click(); });
    connect(cmdLoadProfile, &QPushButton::clicked, this, [this] { cmdLoadProfile_Click(); });
    connect(cmdCompareProfile, &QPushButton::clicked, this, [this] { cmdCompareProfile_Click(); });

    auto* frames = new QHBoxLayout;
    frames->addWidget(BuildReadWriteFrame());
    frames->addWidget(BuildListingFrame());
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdUpdateFlash);
    buttons->addWidget(cmdSaveProfile);
    buttons->addWidget(cmdLoadProfile);
    buttons->addWidget(cmdCompareProfile);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(frames);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    SetReadingTabOrder(*this);
}

QGroupBox* RegisterWindow::BuildReadWriteFrame() {
    QGroupBox* frame = MakeFrame(this, "frameRegReadWrite", "Register Read/Write");
    auto* grid = new QGridLayout(frame);
    cmboRegister = MakeComboBox(frame, "cmboRegister", "Register");
    cmboRegister->setMinimumContentsLength(12);
    // A list of a screen's height is hard to pick from: a scrolled list of sixteen instead.
    cmboRegister->setMaxVisibleItems(16);
    // Some styles open the list as a menu-like popup that ignores setMaxVisibleItems; this style
    // sheet setting makes them use the scrolled list.
    cmboRegister->setStyleSheet("combobox-popup: 0;");
    grid->addWidget(cmboRegister, 0, 0, 1, 2);

    cmdWrite = MakeButton(frame, "cmdWrite", "Write (Hex)");
    txtDataWrite = MakeTextBox(frame, "txtDataWrite", "Hex value to write");
    txtDataWrite->setAlignment(Qt::AlignCenter);

    struct Field {
        // Points at the member pointer, not at the box, so that the loop can create each box and
        // store it in the window's own field.
        QLineEdit** box;
        const char* name;
        const char* caption;
    };
    const Field fields[] = {{&txtRegAddr, "txtRegAddr", "Base Addr (Hex)"},
                            {&txtRegByte, "txtRegByte", "Num Bytes"},
                            {&txtRegRead, "txtRegRead", "Read Flag"},
                            {&txtRegWrite, "txtRegWrite", "Write Flag"},
                            {&txtRegVal, "txtRegVal", "Deci. Value"}};
    int row = 1;
    for (const Field& f : fields) {
        QLabel* caption = MakeLabel(frame, QString(f.name) + "Label", f.caption);
        *f.box = GreyBox(frame, f.name, f.caption);
        caption->setBuddy(*f.box);
        grid->addWidget(caption, row, 0);
        grid->addWidget(*f.box, row, 1);
        ++row;
    }

    cmdRead = MakeButton(frame, "cmdRead", "Read (Hex)");
    txtHex = GreyBox(frame, "txtHex", "Hex value read");
    // After the five fields `row` is 6: Read goes there, Write in 7, and the empty row 8 takes the
    // spare height.
    grid->addWidget(cmdRead, row, 0);
    grid->addWidget(txtHex, row, 1);
    grid->addWidget(cmdWrite, row + 1, 0);
    grid->addWidget(txtDataWrite, row + 1, 1);
    grid->setRowStretch(row + 2, 1);
    BoldCaption(*frame);
    // Must come after BoldCaption, which would set these two boxes back to normal weight.
    SetBold(*txtHex, true);
    SetBold(*txtDataWrite, true);

    // Every choice of an entry reads, the one already selected too (click or Enter on it).
    connect(cmboRegister, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) cmboRegister_Click();
    });
    connect(cmdRead, &QPushButton::clicked, this, [this] { cmdRead_Click(); });
    connect(cmdWrite, &QPushButton::clicked, this, [this] { cmdWrite_Click(); });
    return frame;
}

QGroupBox* RegisterWindow::BuildListingFrame() {
    QGroupBox* frame = MakeFrame(this, "frameUserRegisters", "User Registers (Hex Values)");
    Text1 = MakeMultiLineBox(frame, "Text1", "User Registers (Hex Values)");
    Text1->setReadOnly(true);
    Text1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setBold(false);
    const QFontMetricsF metrics(fixed);
    // The tab stops and the box size are measured with `fixed`, so the columns line up only if the
    // box really uses that font, which is set at the end of this method.
    Text1->setTabStopDistance(ListingTabCharacters * metrics.horizontalAdvance(' '));
    // Wide enough for a line of the listing, tall enough for about twenty.
    Text1->setFixedSize(static_cast<int>(metrics.horizontalAdvance(' ') * 64),
                        static_cast<int>(metrics.lineSpacing() * 20));
    cmdReadUserReg = MakeButton(frame, "cmdReadUserReg", "Read", "Read User Registers");
    cmdPrint = MakeButton(frame, "cmdPrint", "Print");
    connect(cmdReadUserReg, &QPushButton::clicked, this, [this] { cmdReadUserReg_Click(); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdReadUserReg);
    buttons->addWidget(cmdPrint);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(Text1);
    layout->addLayout(buttons);
    BoldCaption(*frame);
    // Set after BoldCaption so that the frame's font handling can't alter the fixed-pitch font the
    // measurements above were made with.
    Text1->setFont(fixed);
    return frame;
}

// Shows the owner's kept window if there is one, with its selection and contents as they were
// left, and otherwise creates and loads a new one. Only the new one goes through Form_Load, so
// reopening doesn't read the registers again.
void RegisterWindow::Open(AppEnvironment& env, QWidget& owner) {
    RegisterWindow* window = nullptr;
    for (RegisterWindow* kept : owner.findChildren<RegisterWindow*>(WindowName, Qt::FindDirectChildrenOnly))
        if (!kept->Discarded()) window = kept;
    if (!window) {
        window = new RegisterWindow(env, &owner);  // owned by `owner` while it is kept
        window->Form_Load();
    }
    // The modal run handles events, during which the window can be destroyed, for example along
    // with its owner. QPointer then turns null and the check below neither touches nor deletes it
    // a second time.
    QPointer<RegisterWindow> guard(window);
    env.toolkit.ShowModal(*window);
    if (guard && guard->Discarded()) delete guard.data();
}

// Only marks the window. Open deletes it once ShowModal has returned, since deleting it here would
// pull the object away while it is still handling its own event.
void RegisterWindow::closeEvent(QCloseEvent* event) {
    discarded_ = true;
    QDialog::closeEvent(event);
}

void RegisterWindow::Form_Load() {
    PlaceAtOwnerTopLeft(*this, owner_);
    {
        // Filling the list would select its first entry; after loading none is selected.
        const QSignalBlocker quiet(cmboRegister);
        cmboRegister->clear();
        for (const std::string& label : RegisterListLabels(env_.ctx.device.Table))
            cmboRegister->addItem(Q(label));
        // With index -1 SelectedRow is empty, so Read and Write do nothing until the user chooses
        // a register.
        cmboRegister->setCurrentIndex(-1);
    }
    // Matches the missing selection: no description or value stands in the boxes without a
    // register it belongs to.
    for (QLineEdit* box : {txtRegAddr, txtRegByte, txtRegRead, txtRegWrite, txtRegVal, txtHex}) box->clear();
    cmdReadUserReg_Click();
}

// The list is filled from the register table and its index is used directly as the row in
// Table.Rows, so the labels must keep the table's order, one for each row. Sorting or filtering
// the list would make reads and writes address the wrong register.
std::optional<int16_t> RegisterWindow::SelectedRow() const {
    const int index = cmboRegister->currentIndex();
    if (index < 0) return std::nullopt;
    return static_cast<int16_t>(index);
}

RegisterUpdate RegisterWindow::Update() const {
    Context& ctx = env_.ctx;
    return {ctx.device.Registers, ctx.device.LastRead, ctx.services.delay};
}

char RegisterWindow::DecimalSeparator() const {
    return env_.ctx.services.locale.DecimalSeparator();
}

void RegisterWindow::ShowRead(const std::optional<SingleReadText>& shown) {
    // Without a result both boxes keep their earlier text.
    if (!shown) return;
    txtHex->setText(Q(shown->word));
    txtRegVal->setText(Q(shown->decimal));
}

void RegisterWindow::cmboRegister_Click() {
    const auto row = SelectedRow();
    if (!row) return;
    const RegisterRowText text = DescribeRegisterRow(env_.ctx.device.Table.Rows[static_cast<size_t>(*row)]);
    txtRegAddr->setText(Q(text.address));
    txtRegByte->setText(Q(text.bytes));
    txtRegRead->setText(Q(text.readFlag));
    txtRegWrite->setText(Q(text.writeFlag));
    // The row's access flags decide which buttons can be pressed. The call to cmdRead_Click below
    // is direct, so a disabled Read button doesn't stop it; SingleRead decides whether there is
    // anything to show.
    cmdWrite->setEnabled(text.canWrite);
    cmdRead->setEnabled(text.canRead);
    cmdRead_Click();
}

void RegisterWindow::cmdRead_Click() {
    if (const auto row = SelectedRow())
        ShowRead(SingleRead(Update(), env_.ctx.device.Table, *row, DecimalSeparator()));
}

// The typed text is passed on as it stands, so interpreting the hex is up to SingleWrite. Its
// result is shown just like that of a read, in the hex and decimal boxes.
void RegisterWindow::cmdWrite_Click() {
    if (const auto row = SelectedRow())
        ShowRead(
            SingleWrite(Update(), env_.ctx.device.Table, *row, S(txtDataWrite->text()), DecimalSeparator()));
}

// Builds the whole listing anew from the device's registers and table and replaces the earlier
// text. It runs on loading and at each press of the listing's Read button.
void RegisterWindow::cmdReadUserReg_Click() {
    Context& ctx = env_.ctx;
    std::string listing = BuildRegisterListing(ctx.device.Registers, ctx.device.Table, DecimalSeparator());
    // The box keeps lines with LF alone; the CR of each CR LF would show as a stray character.
    std::erase(listing, '\r');
    Text1->setPlainText(Q(listing));
}

void RegisterWindow::cmdPrint_Click() {
    env_.toolkit.PrintWindow(*this);
}

void RegisterWindow::cmdUpdateFlash_Click() {
    // Writing a register with cmdWrite_Click doesn't call this; saving to flash is a step the user
    // takes separately.
    env_.ctx.device.Registers.SaveToFlash(FlashUpdateWaitMs);
}

void RegisterWindow::cmdClose_Click() {
    // hide() sends no close event, so discarded_ isn't set and Open can find this window again.
    // Calling close() instead would have it deleted and lose the selection and the listing.
    hide();
}

}  // namespace kyrin
