#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "platform/message_box.h"

namespace kyrin::cli {

/// Messages of the core (card and port failures) as lines on standard error.
class StderrMessages final : public MessageBoxService {
  public:
    explicit StderrMessages(std::ostream& err) : err_(err) {}
    void MessageBox(const std::string& text, const std::optional<std::string>&, MessageIcon) override {
        err_ << "kyrin-cli: " << text << '\n';
        failed = true;
    }
    bool failed = false;

  private:
    std::ostream& err_;
};

}  // namespace kyrin::cli
