#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

#include "base/outcome.h"
#include "base/outcome_text.h"
#include "platform/message_box.h"

namespace kyrin::cli {

/// What the core reports (card and port failures) as lines on standard error; `failed` tells
/// the command that the devices failed under it. A capture thread reports here too: a command's
/// own lines on standard error go through Write while one may run.
class StderrMessages final : public MessageBoxService, public OutcomeReporter {
  public:
    explicit StderrMessages(std::ostream& err) : err_(err) {}
    void Report(const Outcome& outcome) override {
        const OutcomeMessage m = MessageFor(outcome);
        if (!m.text.empty()) MessageBox(m.text, m.title, m.icon);
    }
    void MessageBox(const std::string& text, const std::optional<std::string>&, MessageIcon) override {
        Write("kyrin-cli: " + text + '\n');
        failed = true;
    }
    /// Writes `text` on standard error whole, between the lines of other threads.
    void Write(const std::string& text) {
        const std::lock_guard lock(mutex_);
        err_ << text << std::flush;
    }
    std::atomic<bool> failed = false;

  private:
    std::ostream& err_;
    std::mutex mutex_;
};

}  // namespace kyrin::cli
