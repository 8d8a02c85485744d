#pragma once

#include <string>
#include <vector>

#include "base/outcome.h"
#include "base/outcome_text.h"
#include "platform/busy_pointer.h"
#include "platform/message_box.h"

class QDialog;
class QWidget;

namespace kyrin {

/// What the windows take from the window toolkit beyond widgets. The Qt implementation
/// does the real thing; the test implementation records messages and runs scripted actions.
/// It is the window program's outcome reporter: what the core reports shows as a message box.
class Toolkit : public MessageBoxService, public OutcomeReporter, public BusyPointer {
  public:
    void Report(const Outcome& outcome) final {
        const OutcomeMessage m = MessageFor(outcome);
        if (!m.text.empty()) MessageBox(m.text, m.title, m.icon);
    }

    /// Marks the program as ending (the main window has closed): activities that run inside a
    /// handler, with event passes, stop at their next check.
    void RequestEnd() { endRequested_ = true; }
    bool EndRequested() const { return endRequested_; }

    /// One pass of pending window events; handlers of the calling window may run during it.
    virtual void DoEvents() = 0;
    /// One pass of pending window events that, when none is pending, first waits up to `maxMs`
    /// for one: for loops that only wait for a time or a press, so they do not keep a processor
    /// busy. A toolkit without real events makes it a plain pass.
    virtual void WaitForEvents(int maxMs) {
        (void)maxMs;
        DoEvents();
    }
    /// Shows `window` modally; returns once it has been hidden or closed.
    virtual void ShowModal(QDialog& window) = 0;
    /// Prints an image of `window` on the default printer. With no printer set up it says so and
    /// offers to save the image as a PDF file instead; a print that fails says why. False when
    /// nothing was printed or saved.
    virtual bool PrintWindow(QWidget& window) = 0;
    /// A modal question with Yes and No buttons; true for Yes. Without a person to ask: No.
    virtual bool AskYesNo(const std::string& /*text*/) { return false; }
    /// The save-file dialog over `parent`: the chosen path, or empty when cancelled. `suggestedName`
    /// is the file name offered first; its suffix is added to a name typed without one. Without a
    /// person to ask: cancelled.
    virtual std::string AskSaveFileName(QWidget* /*parent*/, const std::string& /*caption*/,
                                        const std::string& /*suggestedName*/, const std::string& /*filter*/) {
        return {};
    }
    /// The open-file dialog over `parent`: the existing files chosen (one, or several when
    /// `several`), or none when cancelled. Without a person to ask: none.
    virtual std::vector<std::string> AskOpenFileNames(QWidget* /*parent*/, const std::string& /*caption*/,
                                                      const std::string& /*filter*/, bool /*several*/) {
        return {};
    }

  private:
    bool endRequested_ = false;
};

}  // namespace kyrin
