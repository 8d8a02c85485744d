#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/toolkit/toolkit.h"

namespace kyrin::test {

/// The toolkit for window tests: records messages instead of showing them, runs scripted
/// actions at event passes and at modal shows, and prints nothing. DoEvents processes no real
/// events, so a test sees only what its script does.
class TestToolkit final : public Toolkit {
  public:
    struct Shown {
        std::string text;
        std::optional<std::string> title;
        MessageIcon icon;
    };

    void MessageBox(const std::string& text, const std::optional<std::string>& title = std::nullopt,
                    MessageIcon icon = MessageIcon::None) override;
    void SetBusy(bool busy) override;
    /// Counts the pass, then runs the action scripted for it (once) and the every-pass action.
    void DoEvents() override;
    /// Counts the wait, then runs the pass as DoEvents does (no real time passes).
    void WaitForEvents(int maxMs) override;
    /// Shows `window`, runs the scripted modal action (default: none), then hides the window
    /// if it is still visible and returns.
    void ShowModal(QDialog& window) override;
    /// Records the window's object name and reports that nothing was printed.
    bool PrintWindow(QWidget& window) override;
    /// Records the question and gives the scripted answer (default: No).
    bool AskYesNo(const std::string& text) override;
    /// Records the dialog and gives the scripted path (default: empty, as if cancelled).
    std::string AskSaveFileName(QWidget* parent, const std::string& caption, const std::string& suggestedName,
                                const std::string& filter) override;
    /// Records the dialog and gives the scripted files (default: none, as if cancelled).
    std::vector<std::string> AskOpenFileNames(QWidget* parent, const std::string& caption,
                                              const std::string& filter, bool several) override;

    /// `pass` is 1-based, counted since construction or ResetPasses().
    void OnDoEvents(int pass, std::function<void()> action);
    void OnEveryDoEvents(std::function<void(int pass)> action);
    void OnShowModal(std::function<void(QDialog&)> action);
    /// Runs at every message, after it is recorded (e.g. to change state as a user would).
    void OnMessage(std::function<void(const std::string& text)> action);
    void ResetPasses();
    void AnswerQuestions(bool yes) { answerYes_ = yes; }
    void AnswerSaveDialog(std::string path) { savePath_ = std::move(path); }
    void AnswerOpenDialog(std::vector<std::string> paths) { openPaths_ = std::move(paths); }
    /// Captions of the open-file dialogs asked, in order.
    const std::vector<std::string>& OpenDialogs() const { return openDialogs_; }

    int Passes() const { return passes_; }
    /// How many of the passes were waiting ones (WaitForEvents).
    int WaitingPasses() const { return waitingPasses_; }
    std::vector<std::string> Texts() const;
    const std::vector<Shown>& Messages() const { return shown_; }
    void ClearMessages() { shown_.clear(); }
    bool Busy() const { return busy_; }
    /// Every SetBusy call in order.
    const std::vector<bool>& BusyChanges() const { return busyChanges_; }
    int ModalShows() const { return modalShows_; }
    int PrintRequests() const { return static_cast<int>(printed_.size()); }
    /// Object names of the windows PrintWindow was asked to print, in order.
    const std::vector<std::string>& Printed() const { return printed_; }
    const std::vector<std::string>& Questions() const { return questions_; }
    struct SaveDialog {
        QWidget* parent;
        std::string caption, suggestedName, filter;
    };
    const std::vector<SaveDialog>& SaveDialogs() const { return saveDialogs_; }

  private:
    std::vector<Shown> shown_;
    std::map<int, std::function<void()>> atPass_;
    std::function<void(int)> everyPass_;
    std::function<void(QDialog&)> modal_;
    std::function<void(const std::string&)> onMessage_;
    int passes_ = 0;
    int waitingPasses_ = 0;
    bool busy_ = false;
    std::vector<bool> busyChanges_;
    int modalShows_ = 0;
    std::vector<std::string> printed_;
    std::vector<std::string> questions_;
    bool answerYes_ = false;
    std::vector<SaveDialog> saveDialogs_;
    std::string savePath_;
    std::vector<std::string> openPaths_;
    std::vector<std::string> openDialogs_;
};

}  // namespace kyrin::test
