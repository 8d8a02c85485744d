// frmOperationalControl: the auxiliary digital I/O, data-ready and DAC sections. Line options
// write when a mouse button (or the space key) is released over them, data-ready options when
// clicked; selections the window makes itself write nothing.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/conversions.h"
#include "configuration/aux_io.h"
#include "registers/register_table.h"
#include "ui/configuration/operational_control_window.h"
#include "ui/toolkit/controls.h"
#include "ui/toolkit/window_support.h"

namespace kyrin {

namespace {

constexpr const char* LineWords[AuxIoLineCount] = {"zero", "one", "two", "three"};
constexpr int ContentsWidth = 70;

// Two options in a container of their own, which makes them one exclusive pair.
QWidget* OptionPair(QWidget* parent, QRadioButton* first, QRadioButton* second) {
    auto* pair = new QWidget(parent);
    auto* row = new QHBoxLayout(pair);
    row->setContentsMargins(0, 0, 0, 0);
    // Adding a button to a layout installed on `pair` also makes `pair` its parent. Qt excludes
    // radio buttons among siblings, so without this step all the options of a section would form
    // one group and only one of them could be checked.
    row->addWidget(first);
    row->addWidget(second);
    row->addStretch();
    return pair;
}

}  // namespace

// The grid rows are fixed numbers that rely on four I/O lines: headings in 0 and 1, the lines in 2
// to 5, the GPIO_CTRL contents in 6, the data-ready heading in 7, its three option pairs in 8 to
// 10 and the MSC_CTRL contents in 11.
QWidget* OperationalControlWindow::BuildDigitalIo() {
    auto* section = new QWidget(this);
    auto* grid = new QGridLayout(section);
    grid->setContentsMargins(0, 0, 0, 6);
    grid->addWidget(MakeHeading(section, "lblDigitalIoHeading", "Auxilliary Digital I/O Configuration"), 0, 0,
                    1, 4);
    grid->addWidget(MakeSubheading(section, "lblGeneralPurpose", "Configure as a general purpose I/O line"),
                    1, 0, 1, 4);
    for (int line = 0; line < AuxIoLineCount; ++line) AddIoLine(*grid, line);
    lblGPIO = MakeGreyValueLabel(section, "lblGPIO", "", Qt::AlignCenter, "GPIO_CTRL Contents");
    lblGPIO->setFixedWidth(ContentsWidth);
    grid->addWidget(MakeLabel(section, "lblGpioContents", "GPIO_CTRL Contents"), 6, 0);
    grid->addWidget(lblGPIO, 6, 1);

    grid->addWidget(MakeSubheading(section, "lblDataReady", "Configure as a data ready line"), 7, 0, 1, 4);
    struct Row {
        const char* caption;
        // A reference to the window's own pointer member, so creating the options in the loop
        // below sets the fields that ShowMsc and Write_MSC_Ctrl use. The table can be const all
        // the same, since only what the reference names is assigned.
        QRadioButton*& first;
        const char* firstName;
        const char* firstCaption;
        QRadioButton*& second;
        const char* secondName;
        const char* secondCaption;
        const char* accessiblePrefix;
    };
    const Row rows[] = {
        {"Select I/O line", optDRselect_Zero, "optDRselect_Zero", "DI/O0", optDRselect_One, "optDRselect_One",
         "DI/O1", "Data Ready I/O Line "},
        {"Output Polarity", optDRPolarity_High, "optDRPolarity_High", "High", optDRPolarity_Low,
         "optDRPolarity_Low", "Low", "Data Ready Polarity "},
        {"Enable", optDREnable_On, "optDREnable_On", "ON", optDREnable_Off, "optDREnable_Off", "OFF",
         "Data Ready Enable "},
    };
    int r = 8;
    for (const Row& row : rows) {
        const QString prefix = row.accessiblePrefix;
        row.first = MakeOption(section, row.firstName, row.firstCaption, prefix + row.firstCaption);
        row.second = MakeOption(section, row.secondName, row.secondCaption, prefix + row.secondCaption);
        // Qt emits clicked for a user's action but not for setChecked, so ShowMsc can set these
        // options without starting a write. A click on the option already chosen does write again.
        for (QRadioButton* option : {row.first, row.second})
            connect(option, &QRadioButton::clicked, this, [this] { Write_MSC_Ctrl(); });
        grid->addWidget(MakeLabel(section, QString(), row.caption), r, 0);
        grid->addWidget(OptionPair(section, row.first, row.second), r, 1, 1, 3);
        ++r;
    }
    lblMSC = MakeGreyValueLabel(section, "lblMSC", "", Qt::AlignCenter, "MSC_CTRL Contents");
    lblMSC->setFixedWidth(ContentsWidth);
    grid->addWidget(MakeLabel(section, "lblMscContents", "MSC_CTRL Contents"), r, 0);
    grid->addWidget(lblMSC, r, 1);
    grid->setColumnStretch(3, 1);
    return section;
}

// Creates the four options of one line, stores them in ioLines_ at the index `line` and connects
// each to WriteGPIO. `line` must be 0 to 3.
void OperationalControlWindow::AddIoLine(QGridLayout& grid, int line) {
    // The grid was constructed on the section widget, which makes that widget the layout's parent;
    // a grid not yet installed on a widget would give null here.
    QWidget* section = grid.parentWidget();
    const QString word = LineWords[line];
    // Line 3's caption has no colon, as the window has always shown it.
    const QString caption = QStringLiteral("Digital I/O Line %1%2").arg(line).arg(line < 3 ? ":" : "");
    const QString lineName = QStringLiteral("Digital I/O Line %1: ").arg(line);
    const QString levelCaption = QStringLiteral("Line %1 Level").arg(line);
    IoLine& io = ioLines_[static_cast<size_t>(line)];
    io.input = MakeOption(section, "op_io_" + word + "_input", "Input", lineName + "Input");
    io.output = MakeOption(section, "op_io_" + word + "_output", "Output", lineName + "Output");
    io.high = MakeOption(section, "op_dat_" + word + "_high", "High", levelCaption + " High");
    io.low = MakeOption(section, "op_dat_" + word + "_low", "Low", levelCaption + " Low");
    // On a click Qt moves the check mark before it emits released, so WriteGPIO already finds the
    // new selection. setChecked doesn't emit this signal, which keeps ShowGpio from causing a
    // write.
    for (QRadioButton* option : {io.input, io.output, io.high, io.low})
        connect(option, &QRadioButton::released, this, [this] { WriteGPIO(); });
    const int r = 2 + line;
    grid.addWidget(MakeLabel(section, QString(), caption), r, 0);
    grid.addWidget(OptionPair(section, io.input, io.output), r, 1);
    grid.addWidget(MakeLabel(section, QString(), levelCaption), r, 2, Qt::AlignRight);
    grid.addWidget(OptionPair(section, io.high, io.low), r, 3);
}

QWidget* OperationalControlWindow::BuildDac() {
    auto* section = new QWidget(this);
    auto* grid = new QGridLayout(section);
    grid->setContentsMargins(0, 0, 0, 6);
    grid->addWidget(MakeHeading(section, "lblDacHeading", "Auxilliary D/A Converter Output"), 0, 0, 1, 5);
    QLabel* volts = MakeLabel(section, "lblVolts", "Volts");
    txtVolts = MakeCaptionedBox(section, "txtVolts", *volts);
    txtVolts->setFixedWidth(80);
    lblAuxDac = MakeGreyValueLabel(section, "lblAuxDac", "", Qt::AlignCenter, "AUX_DAC Contents");
    lblAuxDac->setFixedWidth(ContentsWidth);
    cmdWriteAuxDac = MakeButton(section, "cmdWriteAuxDac", "Update", "Update D/A Converter Output");
    connect(cmdWriteAuxDac, &QPushButton::clicked, this, [this] { cmdWriteAuxDac_Click(); });
    grid->addWidget(txtVolts, 1, 0);
    grid->addWidget(volts, 1, 1);
    grid->addWidget(MakeLabel(section, "lblAuxDacContents", "AUX_DAC Contents"), 1, 2, Qt::AlignRight);
    grid->addWidget(lblAuxDac, 1, 3);
    grid->addWidget(cmdWriteAuxDac, 1, 4);
    grid->setColumnStretch(2, 1);
    return section;
}

// A change to one option passes on the state of all four lines, since they share the one GPIO_CTRL
// word. The options are then set again from the word UpdateGpio returns.
void OperationalControlWindow::WriteGPIO() {
    if (!isVisible()) return;  // the load sequence's own selections
    GpioLines lines;
    for (size_t n = 0; n < ioLines_.size(); ++n) {
        const IoLine& io = ioLines_[n];
        lines.output[n] = io.output->isChecked();
        // The level is taken for input lines too: their level options are disabled but still hold
        // a check mark.
        lines.high[n] = io.high->isChecked();
        // Only enabling is done here, for a line just turned into an output. Disabling the levels
        // of an input is left to ShowGpio at the end.
        if (lines.output[n]) {
            io.high->setEnabled(true);
            io.low->setEnabled(true);
        }
    }
    ShowGpio(UpdateGpio(Update(), env_.ctx.device.Shadows, GpioWord(lines)));
}

void OperationalControlWindow::ReadGPIO() {
    ShowGpio(Update().Read(GPIO_CTRL));
}

// Sets the label and every line's options from one word, for a load and for a write alike, so the
// two can't show the same word differently.
void OperationalControlWindow::ShowGpio(int32_t word) {
    lblGPIO->setText(Q(WordToHex(word)));
    const GpioLines lines = GpioLinesFromWord(word);
    for (size_t n = 0; n < ioLines_.size(); ++n) {
        const IoLine& io = ioLines_[n];
        // Levels show for every line but can be changed only on outputs.
        (lines.output[n] ? io.output : io.input)->setChecked(true);
        io.high->setEnabled(lines.output[n]);
        io.low->setEnabled(lines.output[n]);
        (lines.high[n] ? io.high : io.low)->setChecked(true);
    }
}

// Reads one option of each pair; as a pair is exclusive, an unchecked one stands for its partner.
// With DI/O1, Low and ON chosen, the three fields become true, false and true.
void OperationalControlWindow::Write_MSC_Ctrl() {
    if (!isVisible()) return;
    const DataReady dataReady{.lineOne = optDRselect_One->isChecked(),
                              .polarityHigh = optDRPolarity_High->isChecked(),
                              .enabled = optDREnable_On->isChecked()};
    ShowMsc(UpdateDataReady(Update(), env_.ctx.device.Shadows, MscWord(dataReady)));
}

void OperationalControlWindow::ReadMSC() {
    ShowMsc(Update().Read(MSC_CTRL));
}

// Checks exactly one option in each of the three pairs, which gives Write_MSC_Ctrl a definite
// state to read afterwards.
void OperationalControlWindow::ShowMsc(int32_t word) {
    lblMSC->setText(Q(WordToHex(word)));
    const DataReady dataReady = DataReadyFromWord(word);
    (dataReady.lineOne ? optDRselect_One : optDRselect_Zero)->setChecked(true);
    (dataReady.polarityHigh ? optDRPolarity_High : optDRPolarity_Low)->setChecked(true);
    (dataReady.enabled ? optDREnable_On : optDREnable_Off)->setChecked(true);
}

// The checked voltage is turned into a converter code before it is written. ShowAuxDac then
// replaces the entry with the voltage text of the returned code, which may differ from what was
// typed.
void OperationalControlWindow::cmdWriteAuxDac_Click() {
    const CheckedEntry volts = CheckVoltsEntry(S(txtVolts->text()), Separator());
    if (volts.newText) txtVolts->setText(Q(*volts.newText));
    ShowAuxDac(UpdateDac(Update(), DacCode(volts.value)));
}

void OperationalControlWindow::ReadAuxDac() {
    ShowAuxDac(Update().Read(AUX_DAC));
}

// The register word is the code itself: it is shown in hex in the label and as volts in the box.
void OperationalControlWindow::ShowAuxDac(int32_t code) {
    lblAuxDac->setText(Q(WordToHex(code)));
    txtVolts->setText(Q(VoltsText(code, Separator())));
}

}  // namespace kyrin
