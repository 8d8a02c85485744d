#pragma once

#include <array>

#include "program/context.h"

class QLineEdit;
class QRadioButton;

namespace kyrin {

/// The controls of one driver slot in a card list; columns a window does not have are null.
struct UsbCardRow {
    QRadioButton* option = nullptr;
    QLineEdit* device = nullptr;
    QLineEdit* descriptor0 = nullptr;
    QLineEdit* descriptor1 = nullptr;
    QLineEdit* rev = nullptr;
    QLineEdit* speed = nullptr;
};

/// Clears the four rows, runs the card search and fills the rows of the cards found.
/// Returns the option to select: the selected card's slot, 4 ("None") when no card is selected,
/// or -1 when the selection names a slot that shows no card.
int SearchAndShowCards(Context& ctx, const std::array<UsbCardRow, 4>& rows);

/// Clears the four rows and fills those of the cards the last search found; the same result as
/// SearchAndShowCards without a new search.
int ShowCards(const Context& ctx, const std::array<UsbCardRow, 4>& rows);

}  // namespace kyrin
