#pragma once

#include <optional>
#include <string>
#include <vector>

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

/// The paragraphs of a message that has several, for a front end that lays them out its own way
/// (kyrin-cli: one line each); MessageFor's text is them as a message box shows them. Empty for
/// a message of one paragraph.
std::vector<std::string> MessageParagraphs(const Outcome& outcome);

}  // namespace kyrin
