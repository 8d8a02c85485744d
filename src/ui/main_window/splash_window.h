#pragma once

#include <QDialog>

#include "ui/toolkit/app_environment.h"

class QLabel;

namespace kyrin {

/// frmMsg: the start-up notice, one label filling a fixed window centred on the screen, with
/// the application title as its caption and no task-bar entry.
class SplashWindow : public QDialog {
  public:
    SplashWindow(AppEnvironment& env, QWidget* owner);

    /// Sets the caption of lblMsg.
    void SetMessage(const QString& text);
    QString Message() const;

  private:
    QLabel* lblMsg;
};

}  // namespace kyrin
