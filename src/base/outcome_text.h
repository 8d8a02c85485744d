#pragma once

#include <optional>
#include <string>

#include "base/outcome.h"

namespace kyrin {

enum class MessageIcon { None, Exclamation };

/// An outcome as the user reads it: the text, the title (empty optional: the application's)
/// and the icon.
struct OutcomeMessage {
    std::string text;
    std::optional<std::string> title;
    MessageIcon icon = MessageIcon::None;
};

/// The one place an outcome is worded. A success, or a key without words, gives an empty text.
OutcomeMessage MessageFor(const Outcome& outcome);

}  // namespace kyrin
