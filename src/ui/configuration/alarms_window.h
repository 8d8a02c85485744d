#pragma once

#include <QDialog>
#include <array>

#include "configuration/alarms.h"
#include "configuration/register_update.h"
#include "ui/toolkit/app_environment.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kyrin {

/// frmAlarms, "ALARM CONFIGURATION AND CONTROL": the sources, trigger levels, polarities,
/// averages and rate-of-change switches of the sensor's two alarms, and its digital alarm
/// indicator. Nothing takes effect until the "Update" button of its section; every update but
/// the indicator's ends by reading the five alarm registers back into the controls.
class AlarmsWindow : public QDialog {
  public:
    AlarmsWindow(AppEnvironment& env, QWidget* owner);

    /// Places the window on the main window's top-left corner.
    void Form_Load();
    /// Once per opening, when first shown: fills both source lists, then reads the setup back.
    void Form_Activate();

    void cmdWiteA1_Click();
    void cmdWriteA2_Click();
    void cmdWriteAlmSmpl1_Click();
    void cmdWriteAlmSmpl2_Click();
    void cmdAdio_Click();
    void cmdFlash_Click();
    void cmdClose_Click();

    /// Reads ALM_MAG1, ALM_MAG2, ALM_SMPL1, ALM_SMPL2 and ALM_CTRL and shows them.
    void ReadAlarmSetup();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // The controls of one alarm section, index 0 for alarm 1.
    struct AlarmControls {
        QComboBox* cmboAsource = nullptr;
        QLineEdit* txtLevel = nullptr;
        QLabel* lblALM_MAG = nullptr;
        QRadioButton* opTrigPolGreater = nullptr;
        QRadioButton* opTrigPolLess = nullptr;
        QPushButton* cmdWrite = nullptr;
        QLineEdit* txtAvg = nullptr;
        QLabel* lblALM_SMPL = nullptr;
        QRadioButton* opRateEnabled = nullptr;
        QRadioButton* opRateDisabled = nullptr;
        QPushButton* cmdWriteAlmSmpl = nullptr;
    };

    QWidget* BuildAlarmSection(int alarm);
    QWidget* BuildIndicatorSection();
    void SourceAndLevelUpdate();
    void AverageAndRateUpdate(int alarm);
    char DecimalSeparator() const;

    AppEnvironment& env_;
    RegisterUpdate update_;
    AlarmUpdates alarms_;
    AlarmWords words_;  // the words of the last read-back
    bool activated_ = false;

    std::array<AlarmControls, 2> alarm_;
    QRadioButton* opDig_Enabled = nullptr;
    QRadioButton* opDig_Disabled = nullptr;
    QRadioButton* opDigLine_zero = nullptr;
    QRadioButton* opDigLine_one = nullptr;
    QRadioButton* opDigPol_high = nullptr;
    QRadioButton* opDigPol_low = nullptr;
    QPushButton* cmdAdio = nullptr;
    QPushButton* cmdFlash = nullptr;
    QPushButton* cmdClose = nullptr;
};

}  // namespace kyrin
