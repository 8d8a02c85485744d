// frmOperationalControl: the frame, the load sequence and the two upper sections (sample rate;
// range and filtering). The auxiliary I/O and DAC sections live in
// operational_control_window_aux_io.cpp.
#include "ui/configuration/operational_control_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/conversions.h"
#include "configuration/operational_control.h"
#include "registers/register_table.h"
#include "ui/toolkit/controls.h"
#include "ui/toolkit/window_support.h"

namespace kyrin {

namespace {

// Width in pixels shared by the rate and taps boxes, so the two sections line up one above the
// other.
constexpr int EntryWidth = 80;
constexpr int ContentsWidth = 70;

std::string Text(const QLineEdit& box) {
    return S(box.text());
}

}  // namespace

// Creates the controls and connects them, but reads nothing from the sensor: the boxes and
// contents labels stay unfilled until Form_Load. The four Build calls assign the member pointers
// that the Show methods dereference, so no section may be shown before its Build call has run.
OperationalControlWindow::OperationalControlWindow(AppEnvironment& env, QWidget* owner)
    : QDialog(owner), env_(env), owner_(owner) {
    setObjectName("frmOperationalControl");
    setWindowTitle("Operational Control");
    UseFixedDialogBorder(*this);

    cmdFlash = MakeButton(this, "cmdFlash", "Flash Memory Register Update");
    cmdClose = MakeButton(this, "cmdClose", "Close Window");
    connect(cmdFlash, &QPushButton::clicked, this, [this] { cmdFlash_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdFlash);
    buttons->addStretch();
    buttons->addWidget(cmdClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildSampleRate());
    layout->addWidget(BuildRangeAndFilter());
    layout->addWidget(BuildDigitalIo());
    layout->addWidget(BuildDac());
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // Holds the dialog at the size its layout asks for, so the user can't resize it and it follows
    // the sections if their contents need more room.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    SetReadingTabOrder(*this);
}

QWidget* OperationalControlWindow::BuildSampleRate() {
    auto* section = new QWidget(this);
    auto* grid = new QGridLayout(section);
    grid->setContentsMargins(0, 0, 0, 6);
    grid->addWidget(MakeHeading(section, "lblSampleRateHeading", "Sample Rate"), 0, 0, 1, 5);
    txtSampleRate = MakeTextBox(section, "txtSampleRate", "Sample Rate (SPS)", EntryWidth);
    QLabel* sps = MakeLabel(section, "lblSPS", "SPS");
    sps->setBuddy(txtSampleRate);
    cmdWriteSmpl_prd = MakeButton(section, "cmdWriteSmpl_prd", "Update", "Update Sample Rate");
    lblSmpl_Prd = MakeGreyValueLabel(section, "lblSmpl_Prd", "", Qt::AlignCenter, "SMPL_PRD Contents");
    lblSmpl_Prd->setFixedWidth(ContentsWidth);
    connect(cmdWriteSmpl_prd, &QPushButton::clicked, this, [this] { cmdWriteSmpl_prd_Click(); });
    grid->addWidget(txtSampleRate, 1, 0);
    grid->addWidget(sps, 1, 1);
    grid->addWidget(cmdWriteSmpl_prd, 1, 2);
    grid->addWidget(MakeLabel(section, "lblSmplPrdContents", "SMPL_PRD Contents"), 1, 3, Qt::AlignRight);
    grid->addWidget(lblSmpl_Prd, 1, 4);
    // The column of the contents caption takes the spare width; as the caption is right-aligned in
    // it, caption and value stay together at the right edge.
    grid->setColumnStretch(3, 1);
    return section;
}

QWidget* OperationalControlWindow::BuildRangeAndFilter() {
    auto* section = new QWidget(this);
    auto* grid = new QGridLayout(section);
    grid->setContentsMargins(0, 0, 0, 6);
    grid->addWidget(MakeHeading(section, "lblRangeHeading", "Measurement Range and Digital Filtering"), 0, 0,
                    1, 5);

    // The three range options are one exclusive group of their own.
    auto* ranges = new QWidget(section);
    auto* rangeRow = new QHBoxLayout(ranges);
    rangeRow->setContentsMargins(0, 0, 0, 0);
    opt_Rate_1 = MakeOption(ranges, "opt_Rate_1", "75 deg/sec");
    opt_Rate_2 = MakeOption(ranges, "opt_Rate_2", "150 deg/sec");
    opt_Rate_3 = MakeOption(ranges, "opt_Rate_3", "300 deg/sec");
    // Gives the group a selection before the first read. It also remains when ShowSensAvg gets a
    // word from which no range code can be taken.
    opt_Rate_3->setChecked(true);
    for (QRadioButton* option : {opt_Rate_1, opt_Rate_2, opt_Rate_3}) rangeRow->addWidget(option);
    rangeRow->addStretch();
    grid->addWidget(MakeLabel(section, "lblSelectGyroRange", "Select Gyro Range "), 1, 0, 1, 2);
    grid->addWidget(ranges, 1, 2, 1, 3);

    QLabel* taps = MakeLabel(section, "lblTaps", "Taps");
    txtTaps = MakeCaptionedBox(section, "txtTaps", *taps);
    txtTaps->setFixedWidth(EntryWidth);
    cmdWriteSensAvg = MakeButton(section, "cmdWriteSensAvg", "Update", "Update Range and Filtering");
    lblSensAvg = MakeGreyValueLabel(section, "lblSensAvg", "", Qt::AlignCenter, "SENS/AVG Contents");
    lblSensAvg->setFixedWidth(ContentsWidth);
    connect(cmdWriteSensAvg, &QPushButton::clicked, this, [this] { cmdWriteSensAvg_Click(); });
    grid->addWidget(txtTaps, 2, 0);
    grid->addWidget(taps, 2, 1);
    grid->addWidget(cmdWriteSensAvg, 2, 2);
    grid->addWidget(MakeLabel(section, "lblSensAvgContents", "SENS/AVG Contents"), 2, 3, Qt::AlignRight);
    grid->addWidget(lblSensAvg, 2, 4);
    grid->setColumnStretch(3, 1);
    return section;
}

// Put together at each call from the device's registers, its last-read state and the delay
// service, so the window holds no register access object between operations.
RegisterUpdate OperationalControlWindow::Update() const {
    return {env_.ctx.device.Registers, env_.ctx.device.LastRead, env_.ctx.services.delay};
}

// Entry checks and displayed values both take the separator from here, so they agree on the
// character used for decimals.
char OperationalControlWindow::Separator() const {
    return env_.ctx.services.locale.DecimalSeparator();
}

// Each section is filled from a register read of its own: SMPL_PRD, SENS_AVG, GPIO_CTRL, MSC_CTRL
// and AUX_DAC, in that order. The first two share one RegisterUpdate; the Read methods make
// theirs.
void OperationalControlWindow::Form_Load() {
    PlaceAtOwnerTopLeft(*this, owner_);
    const RegisterUpdate update = Update();
    ShowSmplPrd(update.Read(SMPL_PRD));
    ShowSensAvg(update.Read(SENS_AVG));
    ReadGPIO();
    ReadMSC();
    ReadAuxDac();
}

// The label and the box are both derived from the same word, so the box shows the rate that
// belongs to the register contents and not the number last typed.
void OperationalControlWindow::ShowSmplPrd(int32_t word) {
    lblSmpl_Prd->setText(Q(WordToHex(word)));
    txtSampleRate->setText(Q(RateText(word, Separator())));
}

void OperationalControlWindow::ShowSensAvg(int32_t word) {
    lblSensAvg->setText(Q(WordToHex(word)));
    // An empty result leaves the range selection as it was, while the taps below are still taken
    // from the word. A code other than RangeCode75 and RangeCode150 selects the third option.
    if (const std::optional<int> code = RangeCodeFromWord(word)) {
        QRadioButton* option = *code == RangeCode75    ? opt_Rate_1
                               : *code == RangeCode150 ? opt_Rate_2
                                                       : opt_Rate_3;
        option->setChecked(true);
    }
    txtTaps->setText(QString::number(TapsFromWord(word)));
}

void OperationalControlWindow::cmdWriteSmpl_prd_Click() {
    // The check yields a value to write and, when the entry has to be replaced, a new text. That
    // text goes into the box before the write; afterwards ShowSmplPrd sets the box again from the
    // word UpdateSampleRate returns.
    const CheckedEntry rate = CheckRateEntry(Text(*txtSampleRate), Separator());
    if (rate.newText) txtSampleRate->setText(Q(*rate.newText));
    ShowSmplPrd(UpdateSampleRate(Update(), rate.value));
}

void OperationalControlWindow::cmdWriteSensAvg_Click() {
    // With neither of the first two options checked the code is RangeCode300, so a code is passed
    // on in every case.
    const int code = opt_Rate_1->isChecked()   ? RangeCode75
                     : opt_Rate_2->isChecked() ? RangeCode150
                                               : RangeCode300;
    const CheckedEntry taps = CheckTapsEntry(Text(*txtTaps), Separator());
    if (taps.newText) txtTaps->setText(Q(*taps.newText));
    // Range and taps are passed together because both are held in SENS_AVG: pressing Update
    // applies both, even if only one was changed.
    ShowSensAvg(UpdateRangeAndTaps(Update(), code, taps.value));
}

void OperationalControlWindow::cmdFlash_Click() {
    // The update handlers of this window don't call SaveToFlash; saving is a separate step, which
    // runs inside this click with FlashWaitMs as its wait.
    env_.ctx.device.Registers.SaveToFlash(FlashWaitMs);
}

void OperationalControlWindow::cmdClose_Click() {
    close();
}

}  // namespace kyrin
