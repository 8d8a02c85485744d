#include "program/adapter_connect.h"

#include "program/context.h"

namespace kyrin {

void UseSimulatedAdapterDefaults(Settings& settings) {
    if (settings.Interface != InterfaceParallel && settings.Interface != InterfaceUsb)
        settings.Interface = InterfaceParallel;
    if (settings.PortAddress == 0) settings.PortAddress = 0x378;
}

AdapterProblem ConnectAdapter(Context& ctx, std::optional<int> card) {
    switch (ctx.AppSettings.Interface) {
        case InterfaceParallel:
            if (ctx.AppSettings.PortAddress == 0) return AdapterProblem::NoPortAddress;
            ctx.Parallel.Idle();  // opens the port: a port that cannot be used reports it here
            return AdapterProblem::None;
        case InterfaceUsb: {
            // A card that failed its identification was reported; another one may still serve.
            ctx.CardAccess.FindCards();
            if (card && ctx.Cards.CurrentCard.Present && *card != ctx.Cards.SelectedCard) {
                const bool usable = *card >= 0 && *card < static_cast<int>(ctx.Cards.UsbCards.size()) &&
                                    ctx.Cards.UsbCards[static_cast<size_t>(*card)].Present;
                ctx.Cards.CurrentCard.Present = false;
                if (!usable) return AdapterProblem::NoCard;
                ctx.Cards.CurrentCard = ctx.Cards.UsbCards[static_cast<size_t>(*card)];
                ctx.Cards.SelectedCard = static_cast<int16_t>(*card);
            }
            if (!ctx.Cards.CurrentCard.Present) return AdapterProblem::NoCard;
            ctx.Usb.SetStaticBits(ctx.UsbLink.UsbStaticBits);
            ctx.Usb.SetWordDelay(ctx.UsbLink.UsbWordDelay);
            return ctx.Cards.CurrentCard.Present ? AdapterProblem::None : AdapterProblem::NoCard;
        }
        default:
            return AdapterProblem::NoInterface;
    }
}

}  // namespace kyrin
