#include "ui/configuration/alarms_window.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "configuration/operational_control.h"
#include "ui/toolkit/controls.h"
#include "ui/toolkit/window_support.h"

namespace kyrin {

namespace {

// The object names of one alarm section; the two sections were not named alike.
struct AlarmNames {
    const char* source;
    const char* level;
    const char* magLabel;
    const char* magRegister;
    const char* greater;
    const char* less;
    const char* write;
    const char* average;
    const char* smplLabel;
    const char* smplRegister;
    const char* rateEnabled;
    const char* rateDisabled;
    const char* writeSmpl;
};

constexpr std::array<AlarmNames, 2> Names{{
    {"cmboAsource1", "txtLevel1", "lblALM_MAG1", "ALM_MAG1", "opTrigPol1_Greater", "opTrigPol1_Less",
     "cmdWiteA1", "txtAvg1", "lblALM_SMPL1", "ALM_SMPL1", "opRate1_Enabled", "opRate1_Disabled",
     "cmdWriteAlmSmpl1"},
    {"cmboAsource2", "txtLevel2", "lblALM_MAG2", "ALM_MAG2", "opTrigPol2_greater", "opTrigPol2_Less",
     "cmdWriteA2", "txtAVG2", "lblALM_SMPL2", "ALM_SMPL2", "opRate2_Enabled", "opRate2_Disabled",
     "cmdWriteAlmSmpl2"},
}};

// Two option buttons of their own exclusive group, side by side; `section` leads their
// accessible names ("Alarm 1 Greater than", "Output Polarity High").
QWidget* OptionPair(QWidget* parent, const QString& section, QRadioButton*& first, const char* firstName,
                    const QString& firstCaption, QRadioButton*& second, const char* secondName,
                    const QString& secondCaption) {
    auto* group = new QWidget(parent);
    first = MakeOption(group, firstName, firstCaption, section + " " + firstCaption);
    second = MakeOption(group, secondName, secondCaption, section + " " + secondCaption);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(first);
    row->addWidget(second);
    row->addStretch();
    return group;
}

QFrame* Separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A caption label before a control, leading to it for keyboard and screen-reader users.
QLabel* CaptionFor(QWidget* parent, const QString& name, const QString& text, QWidget* control) {
    QLabel* caption = MakeLabel(parent, name, text);
    caption->setBuddy(control);
    return caption;
}

}  // namespace

AlarmsWindow::AlarmsWindow(AppEnvironment& env, QWidget* owner)
    : QDialog(owner),
      env_(env),
      update_{env.ctx.device.Registers, env.ctx.device.LastRead, env.ctx.services.delay},
      alarms_(update_, env.ctx.device.Table, env.ctx.device.Shadows) {
    setObjectName("frmAlarms");
    setWindowTitle("ALARM CONFIGURATION AND CONTROL");
    UseFixedDialogBorder(*this);

    auto* alarms = new QHBoxLayout;
    alarms->addWidget(BuildAlarmSection(0), 1);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    alarms->addWidget(divider);
    alarms->addWidget(BuildAlarmSection(1), 1);

    cmdFlash = MakeButton(this, "cmdFlash", "Flash Memory Register Update");
    cmdClose = MakeButton(this, "cmdClose", "Close Window");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(cmdFlash);
    bottom->addStretch();
    bottom->addWidget(cmdClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(alarms);
    layout->addWidget(Separator(this));
    layout->addWidget(BuildIndicatorSection());
    layout->addWidget(Separator(this));
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(alarm_[0].cmdWrite, &QPushButton::clicked, this, [this] { cmdWiteA1_Click(); });
    connect(alarm_[1].cmdWrite, &QPushButton::clicked, this, [this] { cmdWriteA2_Click(); });
    connect(alarm_[0].cmdWriteAlmSmpl, &QPushButton::clicked, this, [this] { cmdWriteAlmSmpl1_Click(); });
    connect(alarm_[1].cmdWriteAlmSmpl, &QPushButton::clicked, this, [this] { cmdWriteAlmSmpl2_Click(); });
    connect(cmdAdio, &QPushButton::clicked, this, [this] { cmdAdio_Click(); });
    connect(cmdFlash, &QPushButton::clicked, this, [this] { cmdFlash_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
    SetReadingTabOrder(*this);
}

QWidget* AlarmsWindow::BuildAlarmSection(int alarm) {
    const AlarmNames& n = Names[static_cast<size_t>(alarm)];
    const QString number = QString::number(alarm + 1);
    const QString section = "Alarm " + number;
    AlarmControls& c = alarm_[static_cast<size_t>(alarm)];
    auto* box = new QWidget(this);

    c.cmboAsource = MakeComboBox(box, n.source, section + " Source");
    c.txtLevel = MakeTextBox(box, n.level, section + " Trigger Level");
    c.lblALM_MAG = MakeGreyValueLabel(box, n.magLabel, "", Qt::AlignCenter, n.magRegister);
    QWidget* polarity = OptionPair(box, section, c.opTrigPolGreater, n.greater, "Greater than",
                                   c.opTrigPolLess, n.less, "Less than");
    c.cmdWrite = MakeButton(box, n.write, "Update", "Update " + section + " Source and Level");
    c.txtAvg = MakeTextBox(box, n.average, section + " Average Number");
    c.lblALM_SMPL = MakeGreyValueLabel(box, n.smplLabel, "", Qt::AlignCenter, n.smplRegister);
    QWidget* rate = OptionPair(box, section + " Rate of change", c.opRateEnabled, n.rateEnabled, "Enabled",
                               c.opRateDisabled, n.rateDisabled, "Disabled");
    c.cmdWriteAlmSmpl = MakeButton(box, n.writeSmpl, "Update", "Update " + section + " Average");
    for (QLabel* word : {c.lblALM_MAG, c.lblALM_SMPL}) word->setMinimumWidth(64);

    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(MakeHeading(box, "lblAlarm" + number + "Heading", "ALARM " + number + " SETUP"), 0, 0, 1,
                    4);
    // On Linux a drop-down list's accessible name is its current entry: screen readers tell the
    // two lists apart by the caption they are labelled by, so each caption names its alarm.
    QLabel* source = CaptionFor(box, "lblSource" + number, "Source", c.cmboAsource);
    source->setAccessibleName(section + " Source");
    c.cmboAsource->setAccessibleDescription(section + " Source");
    grid->addWidget(source, 1, 0);
    grid->addWidget(c.cmboAsource, 1, 1, 1, 3);
    grid->addWidget(CaptionFor(box, "lblTriggerLevel" + number, "Trigger Level", c.txtLevel), 2, 0);
    grid->addWidget(c.txtLevel, 2, 1);
    grid->addWidget(c.lblALM_MAG, 2, 2);
    grid->addWidget(MakeLabel(box, "lblMagName" + number, n.magRegister), 2, 3);
    grid->addWidget(CaptionFor(box, "lblTriggerPolarity" + number, "Trigger Polarity", polarity), 3, 0);
    grid->addWidget(polarity, 3, 1, 1, 3);
    grid->addWidget(c.cmdWrite, 4, 1);
    grid->addWidget(Separator(box), 5, 0, 1, 4);
    grid->addWidget(CaptionFor(box, "lblAverage" + number, "Average Number", c.txtAvg), 6, 0);
    grid->addWidget(c.txtAvg, 6, 1);
    grid->addWidget(c.lblALM_SMPL, 6, 2);
    grid->addWidget(MakeLabel(box, "lblSmplName" + number, n.smplRegister), 6, 3);
    grid->addWidget(CaptionFor(box, "lblRate" + number, "Rate of change", rate), 7, 0);
    grid->addWidget(rate, 7, 1, 1, 3);
    grid->addWidget(c.cmdWriteAlmSmpl, 8, 1);
    grid->setColumnStretch(3, 1);
    return box;
}

QWidget* AlarmsWindow::BuildIndicatorSection() {
    auto* box = new QWidget(this);
    QWidget* enable = OptionPair(box, "Digital Alarm Indicator", opDig_Enabled, "opDig_Enabled", "Enabled",
                                 opDig_Disabled, "opDig_Disabled", "Disabled");
    QWidget* line = OptionPair(box, "Digital Line Selection", opDigLine_zero, "opDigLine_zero", "DI/O0",
                               opDigLine_one, "opDigLine_one", "DI/O1");
    QWidget* polarity = OptionPair(box, "Output Polarity", opDigPol_high, "opDigPol_high", "High",
                                   opDigPol_low, "opDigPol_low", "Low");
    cmdAdio = MakeButton(box, "cmdAdio", "Update", "Update Digital Alarm Indicator");

    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(MakeHeading(box, "lblIndicatorHeading", "Digital Alarm Indicator Setup"), 0, 0, 1, 3);
    grid->addWidget(CaptionFor(box, "lblDigEnable", "Digital Alarm Indicator", enable), 1, 0);
    grid->addWidget(enable, 1, 1);
    grid->addWidget(CaptionFor(box, "lblDigLine", "Digital Line Selection", line), 2, 0);
    grid->addWidget(line, 2, 1);
    grid->addWidget(CaptionFor(box, "lblDigPol", "Output Polarity", polarity), 3, 0);
    grid->addWidget(polarity, 3, 1);
    grid->addWidget(cmdAdio, 2, 2);
    grid->setColumnStretch(1, 1);
    return box;
}

void AlarmsWindow::Form_Load() {
    PlaceAtOwnerTopLeft(*this, parentWidget());
}

void AlarmsWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) Form_Activate();
}

void AlarmsWindow::Form_Activate() {
    if (activated_) return;
    activated_ = true;
    for (AlarmControls& c : alarm_) {
        c.cmboAsource->clear();
        for (const AlarmSource& source : AlarmSources) c.cmboAsource->addItem(Q(std::string(source.text)));
    }
    ReadAlarmSetup();
}

char AlarmsWindow::DecimalSeparator() const {
    return env_.ctx.services.locale.DecimalSeparator();
}

void AlarmsWindow::ReadAlarmSetup() {
    words_ = alarms_.ReadWords();
    const AlarmSetupView view = ViewAlarmSetup(env_.ctx.device.Table, words_, DecimalSeparator());
    for (size_t i = 0; i < 2; ++i) {
        const AlarmSetupView::Alarm& a = view.alarms[i];
        AlarmControls& c = alarm_[i];
        // A code without an entry shows no entry; the updates then keep that code.
        c.cmboAsource->setCurrentIndex(a.source ? *a.source : -1);
        (a.greater ? c.opTrigPolGreater : c.opTrigPolLess)->setChecked(true);
        c.txtLevel->setText(Q(a.level.text));
        c.lblALM_MAG->setText(Q(a.level.label));
        c.txtAvg->setText(Q(a.average));
        c.lblALM_SMPL->setText(Q(a.averageLabel));
        (a.rateEnabled ? c.opRateEnabled : c.opRateDisabled)->setChecked(true);
    }
    (view.lineOne ? opDigLine_one : opDigLine_zero)->setChecked(true);
    (view.high ? opDigPol_high : opDigPol_low)->setChecked(true);
    (view.indicatorEnabled ? opDig_Enabled : opDig_Disabled)->setChecked(true);
}

void AlarmsWindow::SourceAndLevelUpdate() {
    std::array<AlarmLevelRequest, 2> requests;
    for (size_t i = 0; i < 2; ++i) {
        const AlarmControls& c = alarm_[i];
        const int entry = c.cmboAsource->currentIndex();
        requests[i] = {entry >= 0 ? std::optional<int>(entry) : std::nullopt, S(c.txtLevel->text()),
                       c.opTrigPolGreater->isChecked()};
    }
    alarms_.WriteSources(requests[0].source, requests[1].source);
    const std::array<std::string, 2> shown =
        alarms_.ChangeAlarmLeveltoBitsWrite(requests, DecimalSeparator());
    for (size_t i = 0; i < 2; ++i) alarm_[i].txtLevel->setText(Q(shown[i]));
    ReadAlarmSetup();
}

void AlarmsWindow::cmdWiteA1_Click() {
    SourceAndLevelUpdate();
}

void AlarmsWindow::cmdWriteA2_Click() {
    SourceAndLevelUpdate();
}

void AlarmsWindow::AverageAndRateUpdate(int alarm) {
    AlarmControls& c = alarm_[static_cast<size_t>(alarm)];
    const AlarmAverageEntry entry = AlarmAverage(S(c.txtAvg->text()), DecimalSeparator());
    if (Q(entry.text) != c.txtAvg->text()) c.txtAvg->setText(Q(entry.text));
    alarms_.WriteAverageAndRate(alarm, entry.average, c.opRateEnabled->isChecked());
    ReadAlarmSetup();
}

void AlarmsWindow::cmdWriteAlmSmpl1_Click() {
    AverageAndRateUpdate(0);
}

void AlarmsWindow::cmdWriteAlmSmpl2_Click() {
    AverageAndRateUpdate(1);
}

void AlarmsWindow::cmdAdio_Click() {
    // The controls stay as the operator set them: nothing is read back.
    alarms_.WriteIndicator(opDigLine_one->isChecked(), opDigPol_high->isChecked(),
                           opDig_Enabled->isChecked());
}

void AlarmsWindow::cmdFlash_Click() {
    env_.ctx.device.Registers.SaveToFlash(FlashWaitMs);
}

void AlarmsWindow::cmdClose_Click() {
    close();
}

}  // namespace kyrin
