#pragma once

#include <string>

#include "ui/toolkit/toolkit.h"

class QPrinterInfo;

namespace kyrin {

/// The toolkit services on Qt Widgets.
class QtToolkit final : public Toolkit {
  public:
    /// `applicationTitle` is the message-box title when a message names none.
    explicit QtToolkit(std::string applicationTitle);
    ~QtToolkit() override;

    /// QCoreApplication::processEvents: one pass over what is queued.
    void DoEvents() override;
    /// Sleeps in the event dispatcher until an event arrives or `maxMs` have passed, then runs
    /// what is queued.
    void WaitForEvents(int maxMs) override;
    void MessageBox(const std::string& text, const std::optional<std::string>& title = std::nullopt,
                    MessageIcon icon = MessageIcon::None) override;
    /// The application-wide wait cursor; repeated calls with the same state change nothing.
    void SetBusy(bool busy) override;
    /// Shows `window` application-modal and runs events until it is hidden or destroyed. Unlike
    /// QDialog::exec this may be entered again for a window whose earlier showing is still on
    /// the stack (a loop running in a hidden window's handler).
    void ShowModal(QDialog& window) override;
    /// PrintWindowImage on the default printer.
    bool PrintWindow(QWidget& window) override;
    bool AskYesNo(const std::string& text) override;
    std::string AskSaveFileName(QWidget* parent, const std::string& caption, const std::string& suggestedName,
                                const std::string& filter) override;
    std::vector<std::string> AskOpenFileNames(QWidget* parent, const std::string& caption,
                                              const std::string& filter, bool several) override;

  private:
    std::string title_;
    bool busy_ = false;
};

/// The question PrintWindow asks when no printer is set up.
inline constexpr const char* NoPrinterQuestion =
    "No printer is set up. Save an image of the window as a PDF file instead?";

/// Prints an image of `window`, scaled to the page, on `printer` when it is set up. Otherwise asks
/// through `toolkit` and, on Yes, saves the image as a PDF file named through its save dialog.
/// A failure is a message of `toolkit` that says why. False when nothing was printed or saved.
bool PrintWindowImage(QWidget& window, Toolkit& toolkit, const QPrinterInfo& printer);

/// Writes an image of `window` as a one-page PDF file at `path`; the reason when it failed,
/// empty when the file was written.
std::string SaveWindowAsPdf(QWidget& window, const std::string& path);

}  // namespace kyrin
