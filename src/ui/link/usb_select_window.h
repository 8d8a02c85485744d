#pragma once

#include <QDialog>
#include <QPointer>
#include <array>

#include "ui/toolkit/app_environment.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kyrin {

class UsbDebugWindow;

/// frmUSBselect, "USB SPI Card Selection": lists the cards in the four driver slots and selects
/// one (option 4 is "None"). Every activation searches again. "OK" and the close box hide the
/// window; its controls stay as they are until it is shown again.
class UsbSelectWindow : public QDialog {
  public:
    UsbSelectWindow(AppEnvironment& env, QWidget* owner);
    ~UsbSelectWindow() override;

    /// The search, run each time the window becomes active.
    void Form_Activate();
    void cmdFindEzUsb_Click();
    /// Shows frmUSBdebug modally (created on first use, kept hidden between showings).
    void cmdDebugUsb_Click();
    void cmdExit_Click();
    void optUsbPort_Click(int index);
    /// Selects an option from the program; like a selection by the user it runs the handler.
    void SelectUsbPort(int index);

    /// Nothing until "Debug" was first pressed.
    UsbDebugWindow* DebugWindow() const;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    AppEnvironment& env_;
    QWidget* owner_;
    QPointer<UsbDebugWindow> debug_;  // owned by the owner window, which may outlive this one
    QGroupBox* frameBufferSetup;
    std::array<QRadioButton*, 5> optUsbPort{};
    std::array<QLineEdit*, 4> txtDescript0{};
    std::array<QLineEdit*, 4> txtDriverRev{};
    std::array<QLineEdit*, 4> txtSpeed{};
    QPushButton* cmdFindEzUsb;
    QPushButton* cmdDebugUsb;
    QPushButton* cmdExit;
};

/// The search's column texts for a card: revision and speed written "0.0" in the locale.
std::string UsbRevText(float rev, char decimalSeparator);
std::string UsbSpeedText(const std::string& speed, char decimalSeparator);

}  // namespace kyrin
