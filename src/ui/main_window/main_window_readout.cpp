// frmForm1: the window's side of the readout loop (rows, charts, status), self-test and
// power-down.
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "base/conversions.h"
#include "readout/power_down.h"
#include "readout/readout.h"
#include "readout/status_register.h"
#include "ui/main_window/main_window.h"
#include "ui/widgets/chart_panel_widget.h"

namespace kyrin {

namespace {

// Leaves the palette alone when the colour is already right, so readout passes that repeat the
// same state cause no needless palette change and repaint.
void SetBackground(QWidget* w, QPalette::ColorRole role, QColor colour) {
    QPalette p = w->palette();
    if (p.color(role) == colour) return;
    p.setColor(role, colour);
    w->setPalette(p);
}

std::string Text(const QLineEdit* box) {
    return box->text().toStdString();
}
std::string Text(const QLabel* box) {
    return box->text().toStdString();
}

}  // namespace

// The same button starts and stops the loop: ShowLoopState turns its caption to STOP while
// looping, and a second press arrives here through the events that RunEvents lets in.
void MainWindow::cmdReadData_Click() {
    loop_.Press();
}

void MainWindow::ckLoop_Click() {
    if (!ckLoop->isChecked()) loop_.LoopUnticked();
}

// The nested call made by setText ends once LoopDelayCorrection has no replacement for the new
// text, so a correction must itself be acceptable or the handler would keep calling itself.
void MainWindow::txtLoopDelay_Change() {
    if (const auto replacement = LoopDelayCorrection(Text(txtLoopDelay), DecimalSeparator())) {
        txtLoopDelay->setText(QString::fromStdString(*replacement));  // raises this handler again
    }
}

bool MainWindow::LoopTicked() {
    return ckLoop->isChecked();
}

void MainWindow::ShowLoopState(LoopState state) {
    cmdReadData->setText(state == LoopState::Looping ? QStringLiteral("STOP") : QStringLiteral("Read"));
}

// Unchanged keeps the colour of an earlier pass, so a red row stays red until White is passed for
// it.
void MainWindow::ShowRow(int row, const std::string& text, SupplyColour supply) {
    QLabel* box = txtReadReg[static_cast<size_t>(row)];
    box->setText(QString::fromStdString(text));
    switch (supply) {
        case SupplyColour::Red:
            SetBackground(box, QPalette::Base, QColor(255, 0, 0));
            break;
        case SupplyColour::White:
            SetBackground(box, QPalette::Base, QColor(255, 255, 255));
            break;
        case SupplyColour::Unchanged:
            break;
    }
}

// The events handled here can include the closing of the window, so ended_ is tested after them;
// false tells the caller that Form_Unload has finished and the loop must not go on.
bool MainWindow::RunEvents() {
    env_.toolkit.DoEvents();
    return !ended_;
}

void MainWindow::Plot(std::span<const float, ChartSampleCount> samples) {
    for (int chart = 0; chart < 3; ++chart) PlotDataPoints(chart, samples);
}

float MainWindow::LoopDelayMs() {
    // Asked before every pause: the text is read as a number again only when it changed.
    const QString text = txtLoopDelay->text();
    const char separator = DecimalSeparator();
    // The separator is part of the cache key because the same text can give another number under
    // another decimal separator. The kyrin:: prefix is needed: the member of the same name hides
    // the free function.
    if (!loopDelay_ || loopDelay_->text != text || loopDelay_->separator != separator)
        loopDelay_ = ParsedLoopDelay{text, separator, kyrin::LoopDelayMs(text.toStdString(), separator)};
    return loopDelay_->ms;
}

void MainWindow::PassEnded() {
    ShowConnectionStatus();
}

// Works from the text shown in the TEMP_OUT row, not from the register, so a readout must have
// filled the row first, as FirstReadout does. Each message gets its own box.
void MainWindow::CheckTemperature() {
    for (const std::string& m : TemperatureMessages(Text(txtReadReg[TEMP_OUT]), DecimalSeparator())) {
        env_.toolkit.MessageBox(m, std::string());
    }
}

// Scales come from fullScale_, which setDevice fills, so a model must be set before the first
// plot. Chart 1, for example, then runs from 2 down to -2. A chart's three traces have consecutive
// numbers from firstTrace, and the ckG boxes with those numbers decide which are drawn.
void MainWindow::PlotDataPoints(int chart, std::span<const float, ChartSampleCount> samples) {
    const auto c = static_cast<size_t>(chart);
    const FullScale& fs = fullScale_[c];
    // The rate chart's axis labels are set by setDevice alone.
    if (chart != 0) charts_->SetAxisLabels(chart, fs.top, fs.bottom);
    const auto first = static_cast<size_t>(ChartSpecs()[c].firstTrace);
    charts_->Plot(chart, samples, fs.top, fs.bottom,
                  {ckG[first]->isChecked(), ckG[first + 1]->isChecked(), ckG[first + 2]->isChecked()},
                  TraceColor);
}

void MainWindow::ckG_Click(int index) {
    const auto i = static_cast<size_t>(index);
    Shape[i]->setVisible(ckG[i]->isChecked());
}

// When ReadStatus yields no word, the labels keep the last status shown.
void MainWindow::CmdUpdateStatus_Click() {
    if (const std::optional<int32_t> word = loop_.ReadStatus()) ShowStatus(*word);
}

void MainWindow::ShowStatus(int32_t word) {
    // Every pass shows the word; the labels change only when it does.
    if (shownStatusWord_ == word) return;
    shownStatusWord_ = word;
    lblStatus->setText(QString::fromStdString(WordToHex(word)));
    // Labels and flags are paired by position alone, so statusFlag must keep the order of
    // StatusFlags().
    for (size_t k = 0; k < StatusFlags().size(); ++k) {
        const bool set = StatusFlagSet(word, StatusFlags()[k]);
        statusFlag[k]->setText(set ? FlagAlarmText : FlagOkText);
        SetBackground(statusFlag[k], QPalette::Window, set ? QColor(255, 0, 0) : QColor(0, 255, 0));
    }
}

// The new word is built from the shadow, not from a fresh read of MSC_CTRL. ReadControlState must
// therefore have loaded the shadow first, or outdated bits would go back to the device. The shadow
// is updated before the write so that the next change starts from this one.
void MainWindow::optSTON_Click() {
    ControlShadows& s = env_.ctx.device.Shadows;
    s.MscCtrlShadow = SelfTestOnWord(s.MscCtrlShadow);
    env_.ctx.device.Registers.WriteRegister(MSC_CTRL, s.MscCtrlShadow);
}

void MainWindow::optSTOFF_Click() {
    ControlShadows& s = env_.ctx.device.Shadows;
    s.MscCtrlShadow = SelfTestOffWord(s.MscCtrlShadow);
    env_.ctx.device.Registers.WriteRegister(MSC_CTRL, s.MscCtrlShadow);
}

void MainWindow::txtPowerDown_Change() {
    if (const auto replacement = PowerDownCorrection(Text(txtPowerDown), DecimalSeparator())) {
        txtPowerDown->setText(QString::fromStdString(*replacement));  // raises this handler again
    }
}

// The register is written first, then the window counts through the same number of seconds. The
// text is read once, so edits during the wait affect neither the count nor the wait.
void MainWindow::cmdPowerDown_Click() {
    const char sep = DecimalSeparator();
    const double seconds = PowerDownSeconds(Text(txtPowerDown), sep);
    env_.ctx.device.Registers.WriteRegister(SLP_CNT, PowerDownCount(seconds));
    const bool waited = WaitElapsed(
        env_.ctx.services.clock, seconds,
        [this, sep](double e) { lblPDElapsed->setText(QString::fromStdString(ElapsedText(e, sep))); },
        [this] {
            // The wait only counts time: sleep until an event comes rather than spin.
            env_.toolkit.WaitForEvents(IdleWaitMs);
            // Events handled during the wait may close the window; returning false then gives up
            // the wait.
            return !ended_;
        });
    // The extra 200 ms follow only a wait that ran its full time, so closing the window is not
    // held up by them.
    if (waited) env_.ctx.services.delay.DelayMs(200);
}

}  // namespace kyrin
