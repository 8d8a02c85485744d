#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "base/outcome.h"
#include "base/outcome_text.h"
#include "platform/message_box.h"

namespace kyrin::cli {

/// What the core reports (card and port failures) as lines on standard error; `failed` tells
/// the command that the devices failed under it.
class StderrMessages final : public MessageBoxService, public OutcomeReporter {
  public:
    explicit StderrMessages(std::ostream& err) : err_(err) {}
    void Report(const Outcome& outcome) override {
        const OutcomeMessage m = MessageFor(outcome);
        if (!m.text.empty()) MessageBox(m.text, m.title, m.icon);
    }
    void MessageBox(const std::string& text, const std::optional<std::string>&, MessageIcon) override {
        err_ << "kyrin-cli: " << text << '\n';
        failed = true;
    }
    bool failed = false;

  private:
    std::ostream& err_;
};

}  // namespace kyrin::cli
