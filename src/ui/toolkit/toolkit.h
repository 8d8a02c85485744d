#pragma once

#include "platform/busy_pointer.h"
#include "platform/message_box.h"

class QDialog;
class QWidget;

namespace kyrin {

/// What the windows take from the window toolkit beyond widgets. The Qt implementation
/// does the real thing; the test implementation records messages and runs scripted actions.
class Toolkit : public MessageBoxService, public BusyPointer {
  public:
    /// One pass of pending window events; handlers of the calling window may run during it.
    virtual void DoEvents() = 0;
    /// Shows `window` modally; returns once it has been hidden or closed.
    virtual void ShowModal(QDialog& window) = 0;
    /// Prints an image of `window` on the default printer; false when nothing was printed.
    virtual bool PrintWindow(QWidget& window) = 0;
};

}  // namespace kyrin
