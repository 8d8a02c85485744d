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

/// A message text of several lines (CR LF between them; a blank one parts the reasons that
/// follow) as lines ending in LF, without blank ones.
inline std::string LinesOf(const std::string& text) {
    std::string lines;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n' && (lines.empty() || lines.back() == '\n')) continue;
        lines += c;
    }
    return lines;
}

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
    /// A text of several lines gives one line each.
    void MessageBox(const std::string& text, const std::optional<std::string>&, MessageIcon) override {
        std::string lines = LinesOf(text);
        for (std::size_t at = lines.find('\n'); at != std::string::npos; at = lines.find('\n', at + 12))
            lines.insert(at + 1, "kyrin-cli: ");
        Write("kyrin-cli: " + lines + '\n');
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
