#pragma once

#include <QDialog>

#include "ui/toolkit/app_environment.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kyrin {

/// frmPort, "Parallel Port Setup": the parallel port's base address in hexadecimal. OK stores
/// it, chooses the parallel port (which is looked for afresh at its next use) and runs the
/// port-driver set-up; Cancel changes nothing. Both
/// hide the dialog, which keeps its controls until it is shown again.
class PortDialog : public QDialog {
  public:
    PortDialog(AppEnvironment& env, QWidget* owner);

    /// Each activation shows the current port address.
    void Form_Activate();
    void cmdOK_Click();
    void cmdCancel_Click();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    AppEnvironment& env_;
    QLabel* Label1;
    QLineEdit* txtUser;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
};

}  // namespace kyrin
