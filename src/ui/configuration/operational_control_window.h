#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

#include "configuration/register_update.h"
#include "ui/toolkit/app_environment.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace kyrin {

/// frmOperationalControl, "Operational Control": sample rate, gyroscope range and filter taps,
/// the auxiliary I/O lines, the data-ready line and the auxiliary DAC. It keeps nothing of its
/// own: every section is rebuilt from what the sensor holds on load and after each write.
class OperationalControlWindow : public QDialog {
  public:
    OperationalControlWindow(AppEnvironment& env, QWidget* owner);

    /// Places the window on the owner's top-left corner and reads every section from the sensor
    /// (nothing is written).
    void Form_Load();

    void cmdWriteSmpl_prd_Click();
    void cmdWriteSensAvg_Click();
    void cmdFlash_Click();
    void cmdClose_Click();
    void cmdWriteAuxDac_Click();

    /// Writes GPIO_CTRL from the line options; nothing while the window is not yet visible.
    void WriteGPIO();
    void ReadGPIO();
    /// Writes MSC_CTRL from the data-ready options; nothing while the window is not yet visible.
    void Write_MSC_Ctrl();
    void ReadMSC();
    void ReadAuxDac();

  private:
    /// One auxiliary line's direction and level option pairs.
    struct IoLine {
        QRadioButton* input = nullptr;
        QRadioButton* output = nullptr;
        QRadioButton* high = nullptr;
        QRadioButton* low = nullptr;
    };

    RegisterUpdate Update() const;
    char Separator() const;
    void ShowSmplPrd(int32_t word);
    void ShowSensAvg(int32_t word);
    void ShowGpio(int32_t word);
    void ShowMsc(int32_t word);
    void ShowAuxDac(int32_t code);

    QWidget* BuildSampleRate();
    QWidget* BuildRangeAndFilter();
    QWidget* BuildDigitalIo();
    QWidget* BuildDac();
    void AddIoLine(QGridLayout& grid, int line);

    AppEnvironment& env_;
    QWidget* owner_;

    QLineEdit* txtSampleRate = nullptr;
    QPushButton* cmdWriteSmpl_prd = nullptr;
    QLabel* lblSmpl_Prd = nullptr;
    QRadioButton* opt_Rate_1 = nullptr;
    QRadioButton* opt_Rate_2 = nullptr;
    QRadioButton* opt_Rate_3 = nullptr;
    QLineEdit* txtTaps = nullptr;
    QPushButton* cmdWriteSensAvg = nullptr;
    QLabel* lblSensAvg = nullptr;

    std::array<IoLine, 4> ioLines_{};
    QLabel* lblGPIO = nullptr;
    QRadioButton* optDRselect_Zero = nullptr;
    QRadioButton* optDRselect_One = nullptr;
    QRadioButton* optDRPolarity_High = nullptr;
    QRadioButton* optDRPolarity_Low = nullptr;
    QRadioButton* optDREnable_On = nullptr;
    QRadioButton* optDREnable_Off = nullptr;
    QLabel* lblMSC = nullptr;

    QLineEdit* txtVolts = nullptr;
    QLabel* lblAuxDac = nullptr;
    QPushButton* cmdWriteAuxDac = nullptr;

    QPushButton* cmdFlash = nullptr;
    QPushButton* cmdClose = nullptr;
};

}  // namespace kyrin
