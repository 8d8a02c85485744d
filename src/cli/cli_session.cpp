#include "cli/cli_session.h"

#include "base/settings.h"
#include "cli/simulated_card_timing.h"

namespace kyrin::cli {

CliSession::CliSession(const CliOptions& o, std::ostream& err,
                       const std::function<void(Simulation&)>& prepareSimulation)
    : err_(err), messages_(err) {
    Settings settings;
    // CommPort.cfg when present; never written back.
    if (const std::optional<std::string> problem = ReadSettings(settings))
        err << "kyrin-cli: " << SettingsFileName.string() << " could not be read (" << *problem
            << "); going on without it\n";
    if (o.interface) settings.Interface = *o.interface;
    if (o.portAddress) settings.PortAddress = *o.portAddress;

    Backends& devices =
        devices_.emplace(o.simulate, clock_, messages_, settings.Device == 27120 ? 27120 : 27125);
    PortIo* port = &devices.Port();
    EzUsbDriver* usb = &devices.UsbDriver();
    if (Simulation* sim = devices.Sim()) {
        ApplySimulatedCardTiming(*sim, delay_, err);
        if (prepareSimulation) prepareSimulation(*sim);
        // The simulated adapters need no set-up: take the parallel one unless told otherwise,
        // at any address.
        if (settings.Interface != InterfaceParallel && settings.Interface != InterfaceUsb)
            settings.Interface = InterfaceParallel;
        if (settings.PortAddress == 0) settings.PortAddress = 0x378;
    }
    if (o.trace) {
        port = &tracedPort_.emplace(*port, err);
        usb = &tracedUsb_.emplace(*usb, err);
    }

    ctx_ =
        std::make_unique<Context>(Services{clock_, delay_, messages_, *port, *usb, locale_}, devices.Ids());
    ctx_->SetStartupDefaults();
    BuildRegisterTable(ctx_->Table);
    ctx_->AppSettings = settings;
}

CliSession::~CliSession() = default;

bool CliSession::Connect() {
    Context& ctx = *ctx_;
    switch (ctx.AppSettings.Interface) {
        case InterfaceParallel:
            if (ctx.AppSettings.PortAddress == 0) {
                err_
                    << "kyrin-cli: no parallel port address set: give --port HEX or set it in CommPort.cfg\n";
                return false;
            }
            ctx.Parallel.Idle();  // opens the port: a port that cannot be used reports it here
            return !messages_.failed;
        case InterfaceUsb:
            // A card that failed its identification was reported; another one may still serve.
            ctx.CardAccess.FindCards();
            if (!ctx.Cards.CurrentCard.Present) return false;
            ctx.Usb.SetStaticBits(ctx.UsbLink.UsbStaticBits);
            ctx.Usb.SetWordDelay(ctx.UsbLink.UsbWordDelay);
            return ctx.Cards.CurrentCard.Present;
        default:
            err_ << "kyrin-cli: no interface chosen: give --interface parallel|usb, or --simulate\n";
            return false;
    }
}

}  // namespace kyrin::cli
