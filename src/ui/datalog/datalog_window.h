#pragma once

#include <QDialog>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "datalog/datalog_file_store.h"
#include "datalog/datalog_settings.h"
#include "ui/toolkit/app_environment.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kyrin {

/// frmDatalog, "Datalog Control": what a datalog run records and how its files are named and
/// sized. The settings live in the controls; nothing is kept between openings. The run itself
/// (RunDatalog) executes inside the click of cmdStartDatalog, whose caption is its run flag, and
/// lets events run once after every sample. Closing the window during a run ends the run as a
/// cancel press does and closes the window once the file in progress is written.
class DatalogWindow : public QDialog {
  public:
    DatalogWindow(AppEnvironment& env, QWidget* owner);

    /// Defaults, directory, stem, file number, progress label, the main window's Loop box
    /// unticked, the extension from the locale, "Scaled Units"; centres the window on its owner.
    void Form_Load();

    void txtSamplesPerFile_Change();
    void txtSampleDelay_Change();
    void txtFilesPerSession_Change();
    void txtDirectory_Change();
    void txtFileName_Change();
    /// "Every sample" ticked: the sample delay does not apply.
    void chkEverySample_Click();
    void cmdStartDatalog_Click();
    /// One run with the current settings; returns when it has ended.
    void RunDatalog();
    /// The Noise Analysis window on the files the last run wrote.
    void cmdAnalyze_Click();

    /// The data files the last run wrote, in order.
    const std::vector<std::filesystem::path>& WrittenFiles() const { return written_; }

    /// The folder the files go to (the one the directory box shows).
    const std::filesystem::path& Directory() const { return directory_; }

  protected:
    void reject() override;

  private:
    class RunHooks;

    QGroupBox* BuildFileSetup();
    QGroupBox* BuildFileInformation();
    QGroupBox* BuildDataFormat();
    QGroupBox* BuildDataSelection();
    void SetInputsEnabled(bool enabled);
    /// The run of every sample: the files of a plain run, their time stamps beside them, and
    /// the summary shown when it ends.
    void RunEverySample(const DatalogSettings& settings, const DatalogFormat& format, RunHooks& hooks);
    DatalogSettings SettingsFromControls() const;
    void CentreOnOwner();
    char DecimalSeparator() const;

    AppEnvironment& env_;
    QWidget* owner_;
    PosixFileStore files_;
    std::filesystem::path directory_;
    std::string stem_;
    bool running_ = false;
    bool closeAfterRun_ = false;
    std::vector<std::filesystem::path> written_;

    QLineEdit* txtSamplesPerFile = nullptr;
    QLineEdit* txtSampleDelay = nullptr;
    QLineEdit* txtFilesPerSession = nullptr;
    QLineEdit* txtDirectory = nullptr;
    QLineEdit* txtFileName = nullptr;
    QLineEdit* txtFileNum = nullptr;
    QLabel* lblFext = nullptr;
    QRadioButton* OpUnits = nullptr;
    QRadioButton* OpLSB = nullptr;
    QCheckBox* chkEverySample = nullptr;
    std::array<QCheckBox*, 13> CheckReg{};  // 1..12
    QPushButton* cmdStartDatalog = nullptr;
    QPushButton* cmdAnalyze = nullptr;
    QLabel* lblRunSummary = nullptr;
    QLabel* LBLDatalogInProgress = nullptr;
};

}  // namespace kyrin
