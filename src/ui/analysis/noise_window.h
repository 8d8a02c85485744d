#pragma once

#include <QDialog>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/noise_export.h"
#include "ui/toolkit/app_environment.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;

namespace kyrin {

class LogPlotWidget;

/// frmNoise, "Noise Analysis": the noise figures of one or more datalog files, one table row per
/// channel (the columns of kyrin-cli analyze), and the Allan deviation and density plots of the
/// channels chosen in the table, drawn from the analysis' numbers. The files are analysed on a
/// thread of their own, so the window stays responsive and Cancel ends the wait at once.
class NoiseWindow : public QDialog {
  public:
    NoiseWindow(AppEnvironment& env, QWidget* owner);
    ~NoiseWindow() override;

    void Form_Load();
    /// Analyses `files` and shows them when done.
    void OpenFiles(const std::vector<std::filesystem::path>& files);
    /// Blocks until the analysis under way has ended and its results are shown (for tests and
    /// the render tool).
    void WaitForAnalysis();
    bool Analysing() const { return job_ != nullptr; }

    void cmdOpen_Click();
    void cmdCancel_Click();
    void cmdCopy_Click();
    void cmdSavePlots_Click();
    void cmdSaveNumbers_Click();
    void cmdSaveKalibr_Click();
    void cmdClose_Click();

  private:
    struct Job;
    void CheckJob();
    void ShowResults();
    void ShowPlots();
    void SetBusy(bool busy);

    AppEnvironment& env_;
    QWidget* owner_;
    std::shared_ptr<Job> job_;
    std::vector<FileNoise> files_;
    std::vector<std::filesystem::path> paths_;
    std::vector<std::string> messages_;

    QPushButton* cmdOpen = nullptr;
    QLabel* lblFiles = nullptr;
    QProgressBar* prgAnalysis = nullptr;
    QPushButton* cmdCancel = nullptr;
    QTableWidget* tblFigures = nullptr;
    QPushButton* cmdCopy = nullptr;
    LogPlotWidget* picAllan = nullptr;
    LogPlotWidget* picDensity = nullptr;
    QLabel* lblMessages = nullptr;
    QPushButton* cmdSavePlots = nullptr;
    QPushButton* cmdSaveNumbers = nullptr;
    QPushButton* cmdSaveKalibr = nullptr;
    QPushButton* cmdClose = nullptr;
    QTimer* timer_ = nullptr;
};

}  // namespace kyrin
