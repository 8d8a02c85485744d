#pragma once

#include <QDialog>
#include <optional>

#include "configuration/profile.h"
#include "configuration/register_browser.h"
#include "ui/toolkit/app_environment.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kyrin {

/// frmManualReg, "Register Information": picks a register by name, shows its address, width and
/// flags, reads it and writes a hexadecimal word into it; lists every register with its contents;
/// prints itself and commands a flash update. "Close Window" only hides it, so the next opening
/// shows it as it was; the close box discards it, so the next opening loads it again.
class RegisterWindow : public QDialog {
  public:
    RegisterWindow(AppEnvironment& env, QWidget* owner);

    /// The menu's opening: shows the hidden window kept under `owner`, or a freshly loaded one,
    /// modally; a window closed with the close box is discarded afterwards.
    static void Open(AppEnvironment& env, QWidget& owner);

    /// Placement at the owner's corner, the register list, empty single-register fields with no
    /// entry selected, and the register listing.
    void Form_Load();
    /// Shows the selected row, then reads it.
    void cmboRegister_Click();
    void cmdRead_Click();
    void cmdWrite_Click();
    void cmdReadUserReg_Click();
    void cmdPrint_Click();
    void cmdUpdateFlash_Click();
    void cmdClose_Click();
    /// Asks for a file and saves the sensor's profile to it.
    void cmdSaveProfile_Click();
    /// Asks for a profile, checks it whole, loads it and shows the registers that read back
    /// differently; offers the flash update when all read back as in the file.
    void cmdLoadProfile_Click();
    /// Asks for a profile and shows the registers in which the sensor differs from it.
    void cmdCompareProfile_Click();

    /// True once the close box has closed the window.
    bool Discarded() const { return discarded_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    /// The row of the selected entry; none until one is selected.
    std::optional<int16_t> SelectedRow() const;
    RegisterUpdate Update() const;
    char DecimalSeparator() const;
    void ShowRead(const std::optional<SingleReadText>& shown);
    QGroupBox* BuildReadWriteFrame();
    QGroupBox* BuildListingFrame();
    ProfileDevice Profiles() const;
    void ShowDifferences(const std::string& summary, const ProfileComparison& comparison,
                         const std::string& firstName, const std::string& secondName);
    /// The listing and the selected register again, after a profile changed the sensor.
    void AfterProfileTraffic();
    /// The profile file the user chooses, read and checked; nothing when the dialog was cancelled
    /// or the file is at fault (said in a message box ending with `faultEnding`).
    std::optional<Profile> ChooseProfile(const char* title, const std::string& faultEnding,
                                         std::string& path);

    AppEnvironment& env_;
    QWidget* owner_;
    bool discarded_ = false;

    QComboBox* cmboRegister = nullptr;
    QLineEdit* txtRegAddr = nullptr;
    QLineEdit* txtRegByte = nullptr;
    QLineEdit* txtRegRead = nullptr;
    QLineEdit* txtRegWrite = nullptr;
    QLineEdit* txtRegVal = nullptr;
    QPushButton* cmdRead = nullptr;
    QLineEdit* txtHex = nullptr;
    QPushButton* cmdWrite = nullptr;
    QLineEdit* txtDataWrite = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    QPushButton* cmdReadUserReg = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdUpdateFlash = nullptr;
    QPushButton* cmdClose = nullptr;
    QPushButton* cmdSaveProfile = nullptr;
    QPushButton* cmdLoadProfile = nullptr;
    QPushButton* cmdCompareProfile = nullptr;
};

}  // namespace kyrin
