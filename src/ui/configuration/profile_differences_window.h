#pragma once

#include <QDialog>
#include <string>

#include "configuration/profile.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace kyrin {

/// "Profile Differences": the registers that differ between two sides (a profile and the
/// sensor, or a profile and what was read back after loading it), a row each with the word and
/// the physical value of each side.
class ProfileDifferencesWindow : public QDialog {
  public:
    ProfileDifferencesWindow(QWidget* owner, const std::string& summary, const ProfileComparison& comparison,
                             const std::string& firstName, const std::string& secondName);

  private:
    QLabel* lblSummary = nullptr;
    QTableWidget* tblDifferences = nullptr;
    QPushButton* cmdClose = nullptr;
};

}  // namespace kyrin
