// frmForm1: the output-register readout and its loop, the charts, the status register,
// self-test and power-down.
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

const QString ReadCaption = QStringLiteral("Read");
const QString StopCaption = QStringLiteral("STOP");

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

void MainWindow::cmdReadData_Click() {
    if (NoInterface()) return;
    if (ckLoop->isChecked())
        cmdReadData->setText(cmdReadData->text() == ReadCaption ? StopCaption : ReadCaption);
    env_.toolkit.DoEvents();
    ReadData();
}

void MainWindow::ReadData() {
    if (!ckLoop->isChecked()) {
        ReadPass(false);
        return;
    }
    passRate_.Start(env_.ctx.services.clock.MonotonicSeconds());
    looping_ = true;
    while (cmdReadData->text() == StopCaption && !ended_) {
        if (!ReadPass(true)) return;
        env_.ctx.services.delay.DelayMs(LoopDelayMs(Text(txtLoopDelay), DecimalSeparator()));
    }
    looping_ = false;
    ShowConnectionStatus();
}

bool MainWindow::ReadPass(bool inLoop) {
    Context& ctx = env_.ctx;
    const char sep = DecimalSeparator();
    std::array<float, ChartSampleCount> samples{};
    for (const ReadoutRowSpec& spec : ReadoutRows()) {
        const auto i = static_cast<size_t>(spec.row);
        ctx.Registers.ReadRegister(static_cast<int16_t>(spec.row));
        txtReadReg[i]->setText(QString::fromStdString(ReadoutText(ctx.LastRead.Scaled, sep)));
        if (spec.row == SUPPLY_OUT) {
            switch (SupplyBoxColour(Text(txtReadReg[i]), sep)) {
                case SupplyColour::Red:
                    SetBackground(txtReadReg[i], QPalette::Base, QColor(255, 0, 0));
                    break;
                case SupplyColour::White:
                    SetBackground(txtReadReg[i], QPalette::Base, QColor(255, 255, 255));
                    break;
                case SupplyColour::Unchanged:
                    break;
            }
        }
        samples[i] = ctx.LastRead.Scaled;
    }
    if (inLoop) {
        env_.toolkit.DoEvents();
        if (ended_) return false;
    }
    PlotDataPoints1(samples, fullScale_[0].top, fullScale_[0].bottom);
    PlotDataPoints2(samples, fullScale_[1].top, fullScale_[1].bottom);
    PlotDataPoints3(samples, fullScale_[2].top, fullScale_[2].bottom);
    CmdUpdateStatus_Click();
    if (inLoop) passRate_.Pass(env_.ctx.services.clock.MonotonicSeconds());
    ShowConnectionStatus();
    return true;
}

void MainWindow::ckLoop_Click() {
    if (!ckLoop->isChecked() && cmdReadData->text() == StopCaption) cmdReadData->setText(ReadCaption);
}

void MainWindow::txtLoopDelay_Change() {
    if (const auto replacement = LoopDelayCorrection(Text(txtLoopDelay), DecimalSeparator())) {
        txtLoopDelay->setText(QString::fromStdString(*replacement));  // raises this handler again
    }
}

void MainWindow::CheckTemperature() {
    for (const std::string& m : TemperatureMessages(Text(txtReadReg[TEMP_OUT]), DecimalSeparator())) {
        env_.toolkit.MessageBox(m, std::string());
    }
}

void MainWindow::PlotDataPoints1(std::span<const float> samples, float top, float bottom) {
    charts_->Plot(0, samples, top, bottom, {ckG[2]->isChecked(), ckG[3]->isChecked(), ckG[4]->isChecked()},
                  TraceColor);
}

void MainWindow::PlotDataPoints2(std::span<const float> samples, float top, float bottom) {
    charts_->SetAxisLabels(1, top, bottom);
    charts_->Plot(1, samples, top, bottom, {ckG[5]->isChecked(), ckG[6]->isChecked(), ckG[7]->isChecked()},
                  TraceColor);
}

void MainWindow::PlotDataPoints3(std::span<const float> samples, float top, float bottom) {
    charts_->SetAxisLabels(2, top, bottom);
    charts_->Plot(2, samples, top, bottom, {ckG[8]->isChecked(), ckG[9]->isChecked(), ckG[10]->isChecked()},
                  TraceColor);
}

void MainWindow::ckG_Click(int index) {
    const auto i = static_cast<size_t>(index);
    Shape[i]->setVisible(ckG[i]->isChecked());
}

void MainWindow::CmdUpdateStatus_Click() {
    if (NoInterface()) return;
    Context& ctx = env_.ctx;
    ctx.Registers.ReadRegister(STATUS);
    const int32_t w = ctx.LastRead.Value;
    lblStatus->setText(QString::fromStdString(WordToHex(w)));
    for (size_t k = 0; k < StatusFlags().size(); ++k) {
        const bool set = StatusFlagSet(w, StatusFlags()[k]);
        statusFlag[k]->setText(set ? FlagAlarmText : FlagOkText);
        SetBackground(statusFlag[k], QPalette::Window, set ? QColor(255, 0, 0) : QColor(0, 255, 0));
    }
}

void MainWindow::optSTON_Click() {
    ControlShadows& s = env_.ctx.Shadows;
    s.MscCtrlShadow = SelfTestOnWord(s.MscCtrlShadow);
    env_.ctx.Registers.WriteRegister(MSC_CTRL, s.MscCtrlShadow);
}

void MainWindow::optSTOFF_Click() {
    ControlShadows& s = env_.ctx.Shadows;
    s.MscCtrlShadow = SelfTestOffWord(s.MscCtrlShadow);
    env_.ctx.Registers.WriteRegister(MSC_CTRL, s.MscCtrlShadow);
}

void MainWindow::txtPowerDown_Change() {
    if (const auto replacement = PowerDownCorrection(Text(txtPowerDown), DecimalSeparator())) {
        txtPowerDown->setText(QString::fromStdString(*replacement));  // raises this handler again
    }
}

void MainWindow::cmdPowerDown_Click() {
    const char sep = DecimalSeparator();
    const double seconds = PowerDownSeconds(Text(txtPowerDown), sep);
    env_.ctx.Registers.WriteRegister(SLP_CNT, PowerDownCount(seconds));
    const bool waited = WaitElapsed(
        env_.ctx.services.clock, seconds,
        [this, sep](double e) { lblPDElapsed->setText(QString::fromStdString(ElapsedText(e, sep))); },
        [this] {
            // The wait only counts time: sleep until an event comes rather than spin.
            env_.toolkit.WaitForEvents(IdleWaitMs);
            return !ended_;
        });
    if (waited) env_.ctx.services.delay.DelayMs(200);
}

}  // namespace kyrin
