/*
 * Fills the four-row card list that a window passes in as control pointers, and works out which
 * option that window should select. A search refreshes the card state in the context; showing
 * reads that state and never touches the selection itself, so the caller has to act on the
 * returned index.
 */
#include "ui/link/usb_card_rows.h"

#include <QLineEdit>
#include <QRadioButton>

#include "ui/link/usb_select_window.h"
#include "ui/toolkit/window_support.h"

namespace kyrin {
namespace {

// A null box stands for a column the window does not have.
void SetText(QLineEdit* box, const QString& text) {
    if (box) box->setText(text);
}

void ClearRows(const std::array<UsbCardRow, 4>& rows) {
    for (const UsbCardRow& row : rows) {
        // The option is used without a null test, so each row must supply one, unlike the text
        // boxes.
        row.option->setEnabled(false);
        SetText(row.device, QStringLiteral("None"));
        for (QLineEdit* box : {row.descriptor0, row.descriptor1, row.rev, row.speed}) SetText(box, {});
    }
}

}  // namespace

int SearchAndShowCards(Context& ctx, const std::array<UsbCardRow, 4>& rows) {
    ClearRows(rows);
    ctx.device.CardAccess.FindCards();
    return ShowCards(ctx, rows);
}

int ShowCards(const Context& ctx, const std::array<UsbCardRow, 4>& rows) {
    ClearRows(rows);
    const UsbCardState& cards = ctx.device.Cards;
    const char sep = ctx.services.locale.DecimalSeparator();
    for (size_t i = 0; i < rows.size(); ++i) {
        const UsbCardInfo& card = cards.UsbCards[i];
        // An empty slot keeps the disabled option and the "None" that ClearRows gave it.
        if (!card.Present) continue;
        const UsbCardRow& row = rows[i];
        row.option->setEnabled(true);
        SetText(row.descriptor0, Q(card.Descriptor0));
        SetText(row.descriptor1, Q(card.Descriptor1));
        SetText(row.rev, Q(UsbRevText(card.Rev, sep)));
        SetText(row.speed, Q(UsbSpeedText(card.Speed, sep)));
        // The slot number: the record's own device number is never filled by the search.
        SetText(row.device, QStringLiteral("%1 - %2").arg(i).arg(Q(card.CardType)));
    }
    if (cards.SelectedCard == -1) return 4;
    // The range is tested before the array is indexed. With slot 2 selected the result is 2 if
    // that card is present and -1 if it is not.
    const bool shown =
        cards.SelectedCard >= 0 && cards.SelectedCard < 4 && cards.UsbCards[cards.SelectedCard].Present;
    return shown ? cards.SelectedCard : -1;
}

}  // namespace kyrin
