#pragma once

#include <optional>
#include <string>

namespace kyrin {

enum class MessageIcon { None, Exclamation };

/// A modal message with one OK button. The core reports failures through this; the window
/// layer shows it, tests record it.
class MessageBoxService {
  public:
    virtual ~MessageBoxService() = default;
    /// `title` empty optional means the application title; an empty string is an empty title.
    virtual void MessageBox(const std::string& text, const std::optional<std::string>& title = std::nullopt,
                            MessageIcon icon = MessageIcon::None) = 0;
};

}  // namespace kyrin
