/*
 * Stands in for the real toolkit: a call is noted, then answered with what the test scripted
 * beforehand. Event passes and modal shows hand control to stored actions, so a test acts from
 * inside the code that is waiting. Scripts and answers must therefore be set before the call that
 * uses them.
 */
#include "support/ui/qt_test_toolkit.h"

#include <QDialog>
#include <QPointer>

namespace kyrin::test {

void TestToolkit::MessageBox(const std::string& text, const std::optional<std::string>& title,
                             MessageIcon icon) {
    shown_.push_back({text, title, icon});
    if (onMessage_) onMessage_(text);
}

void TestToolkit::SetBusy(bool busy) {
    busy_ = busy;
    busyChanges_.push_back(busy);
}

void TestToolkit::DoEvents() {
    // Kept in a local, so the every-pass action gets this pass's number even if the numbered
    // action runs further passes.
    const int pass = ++passes_;
    if (auto it = atPass_.find(pass); it != atPass_.end()) {
        // Taken out of the map before it runs, so the action may script passes or call
        // ResetPasses() without destroying itself.
        auto action = std::move(it->second);
        atPass_.erase(it);
        action();
    }
    if (everyPass_) {
        auto action = everyPass_;  // the action may replace itself
        action(pass);
    }
}

void TestToolkit::WaitForEvents(int) {
    ++waitingPasses_;
    DoEvents();
}

void TestToolkit::ShowModal(QDialog& window) {
    ++modalShows_;
    QPointer<QDialog> guard(&window);  // the action may destroy the window
    window.show();
    if (modal_) {
        // The copy stays alive if the action scripts another one while it runs.
        auto action = modal_;
        action(window);
    }
    if (guard && guard->isVisible()) guard->hide();
}

bool TestToolkit::PrintWindow(QWidget& window) {
    printed_.push_back(window.objectName().toStdString());
    return false;
}

bool TestToolkit::AskYesNo(const std::string& text) {
    questions_.push_back(text);
    return answerYes_;
}

std::string TestToolkit::AskSaveFileName(QWidget* parent, const std::string& caption,
                                         const std::string& suggestedName, const std::string& filter) {
    saveDialogs_.push_back({parent, caption, suggestedName, filter});
    return savePath_;
}

std::vector<std::string> TestToolkit::AskOpenFileNames(QWidget*, const std::string& caption,
                                                       const std::string&, bool several) {
    openDialogs_.push_back(caption);
    // A dialog for a single file gives the first scripted path only.
    if (!several && openPaths_.size() > 1) return {openPaths_.front()};
    return openPaths_;
}

void TestToolkit::OnDoEvents(int pass, std::function<void()> action) {
    atPass_[pass] = std::move(action);
}
void TestToolkit::OnEveryDoEvents(std::function<void(int)> action) {
    everyPass_ = std::move(action);
}
void TestToolkit::OnShowModal(std::function<void(QDialog&)> action) {
    modal_ = std::move(action);
}
void TestToolkit::OnMessage(std::function<void(const std::string&)> action) {
    onMessage_ = std::move(action);
}

void TestToolkit::ResetPasses() {
    // Numbering restarts at 1 and unused numbered actions are dropped; the every-pass action
    // stays.
    passes_ = 0;
    waitingPasses_ = 0;
    atPass_.clear();
}

std::vector<std::string> TestToolkit::Texts() const {
    std::vector<std::string> t;
    for (const auto& s : shown_) t.push_back(s.text);
    return t;
}

}  // namespace kyrin::test
