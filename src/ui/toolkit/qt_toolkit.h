#pragma once

#include <string>

#include "ui/toolkit/toolkit.h"

namespace kyrin {

/// The toolkit services on Qt Widgets.
class QtToolkit final : public Toolkit {
  public:
    /// `applicationTitle` is the message-box title when a message names none.
    explicit QtToolkit(std::string applicationTitle);
    ~QtToolkit() override;

    /// QCoreApplication::processEvents: one pass over what is queued.
    void DoEvents() override;
    void MessageBox(const std::string& text, const std::optional<std::string>& title = std::nullopt,
                    MessageIcon icon = MessageIcon::None) override;
    /// The application-wide wait cursor; repeated calls with the same state change nothing.
    void SetBusy(bool busy) override;
    /// Shows `window` application-modal and runs events until it is hidden or destroyed. Unlike
    /// QDialog::exec this may be entered again for a window whose earlier showing is still on
    /// the stack (a loop running in a hidden window's handler).
    void ShowModal(QDialog& window) override;
    /// Renders `window`, scaled to the page, on the default printer.
    bool PrintWindow(QWidget& window) override;

  private:
    std::string title_;
    bool busy_ = false;
};

}  // namespace kyrin
