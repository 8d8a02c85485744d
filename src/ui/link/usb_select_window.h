#pragma once

#include <QDialog>
#include <QPointer>
#include <array>
#include <functional>

#include "ui/link/usb_card_rows.h"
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

    /// Runs whenever the window has been hidden ("OK", the close box), even while a loop started
    /// from it still runs in the debug window and the modal showing has not yet returned.
    void SetOnHidden(std::function<void()> action) { onHidden_ = std::move(action); }
    /// The next activation shows the cards of the search just made instead of searching again
    /// (and repeating that search's messages).
    void ShowLastSearchOnNextActivation() { skipNextSearch_ = true; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    std::array<UsbCardRow, 4> Rows() const;

    AppEnvironment& env_;
    QWidget* owner_;
    std::function<void()> onHidden_;
    bool skipNextSearch_ = false;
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
