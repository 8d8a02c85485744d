#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/outcome.h"
#include "base/outcome_text.h"
#include "platform/message_box.h"

namespace kyrin::test {

/// Records every message instead of showing it; a reported outcome is recorded as the message
/// a window would show for it.
class RecordingMessages final : public MessageBoxService, public OutcomeReporter {
  public:
    void Report(const Outcome& outcome) override {
        outcomes.push_back(outcome);
        const OutcomeMessage m = MessageFor(outcome);
        MessageBox(m.text, m.title, m.icon);
    }
    struct Shown {
        std::string text;
        std::optional<std::string> title;
        MessageIcon icon;
    };
    void MessageBox(const std::string& text, const std::optional<std::string>& title,
                    MessageIcon icon) override {
        shown.push_back({text, title, icon});
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> t;
        for (const auto& s : shown) t.push_back(s.text);
        return t;
    }
    std::vector<Shown> shown;
    std::vector<Outcome> outcomes;
};

/// Counts messages without keeping them, for long runs (benchmarks).
class SilentMessages final : public MessageBoxService, public OutcomeReporter {
  public:
    void Report(const Outcome&) override { ++count; }
    void MessageBox(const std::string&, const std::optional<std::string>&, MessageIcon) override { ++count; }
    int count = 0;
};

}  // namespace kyrin::test
