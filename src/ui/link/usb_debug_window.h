#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>

#include "ui/toolkit/app_environment.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kyrin {

/// frmUSBdebug, "USB SPI Card Setup": the card list with more detail, the card's SPI settings
/// and a manual transfer of up to 16 words, once or in a loop that runs until UsbLoopStop.
/// "OK" and the close box hide the window (a running loop goes on); it is never unloaded.
class UsbDebugWindow : public QDialog {
  public:
    UsbDebugWindow(AppEnvironment& env, QWidget* owner);

    /// The search, then the channel option and the polarity caption from the link settings.
    void Form_Activate();
    void cmdFindEzUsb_Click();
    void optUsbPort_Click(int index);
    void optSpiChan_Click(int channel);
    /// Only Enter (13) acts: the entry becomes the card's delay between words.
    void txtLoopDelay_KeyPress(int keyAscii);
    void cmdReadDelay_Click();
    void cmdPolarity_Click();
    void cmdReadBits_Click();
    /// Sends the four boxes' bits as the card's static chip-select lines.
    void cmdSetSpiBits_Click();
    void cmdWriteSpi_Click();
    void cmdLoop_Click();
    void cmdExit_Click();
    /// Selects an option from the program; like a selection by the user it runs the handler.
    void SelectUsbPort(int index);

    /// Runs whenever the window has been hidden (the window that opened it becomes active again).
    void SetOnHidden(std::function<void()> action) { onHidden_ = std::move(action); }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    std::array<int32_t, 16> writeWords_{};  // the words a manual transfer sends, first word first
    void BuildBufferFrame();
    void BuildSpiFrame();
    void BuildManualFrame();
    /// The "Write" action; false when no card was ready.
    bool WriteOnce();
    void ShowReadWords();
    bool CardReady() const;
    void NoBufferMessage();
    void ShowWordDelay();

    AppEnvironment& env_;
    std::function<void()> onHidden_;

    QGroupBox* frameBufferSetup;
    std::array<QRadioButton*, 5> optUsbPort{};
    std::array<QLineEdit*, 4> txtUsbPort{};
    std::array<QLineEdit*, 4> txtDescript0{};
    std::array<QLineEdit*, 4> txtDescript1{};
    std::array<QLineEdit*, 4> txtDriverRev{};
    std::array<QLineEdit*, 4> txtSpeed{};
    QPushButton* cmdFindEzUsb;

    QGroupBox* frameSPIsetup;
    QGroupBox* frameSpiChan;
    std::array<QRadioButton*, 5> optSpiChan{};  // 1..4 used
    QLineEdit* txtLoopDelay;
    QPushButton* cmdReadDelay;
    QPushButton* cmdPolarity;
    QGroupBox* frameSpiStatic;
    std::array<QCheckBox*, 6> chkStaticBits{};  // 2..5 used
    QPushButton* cmdSetSpiBits;
    QPushButton* cmdReadBits;

    QGroupBox* frameManual;
    std::array<QLineEdit*, 17> txtWriteSpi{};  // 1..16 used
    std::array<QLineEdit*, 17> txtReadSpi{};   // 1..16 used
    QLineEdit* txtNumWords;
    QPushButton* cmdWriteSpi;
    QPushButton* cmdLoop;

    QPushButton* cmdExit;
};

}  // namespace kyrin
