#pragma once

#include <optional>
#include <string>

#include "base/outcome_text.h"

namespace kyrin {

/// A modal message with one OK button: the window toolkit shows it, kyrin-cli writes it on
/// standard error, tests record it. The core does not call it; it reports outcomes
/// (base/outcome.h) that a front end shows here.
class MessageBoxService {
  public:
    virtual ~MessageBoxService() = default;
    /// `title` empty optional means the application title; an empty string is an empty title.
    virtual void MessageBox(const std::string& text, const std::optional<std::string>& title = std::nullopt,
                            MessageIcon icon = MessageIcon::None) = 0;
};

}  // namespace kyrin
