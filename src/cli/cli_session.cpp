#include "cli/cli_session.h"

#include "base/settings.h"
#include "program/adapter_connect.h"
#include "program/simulated_card_timing.h"

namespace kyrin::cli {

CliSession::CliSession(const CliOptions& o, std::ostream& err,
                       const std::function<void(Simulation&)>& prepareSimulation)
    : err_(err), messages_(err) {
    Settings settings;
    // CommPort.cfg when present; never written back.
    const SettingsFileRead read = ReadSettings(settings);
    if (read.unreadable)
        err << "kyrin-cli: " << SettingsFileName.string() << " could not be read (" << *read.unreadable
            << "); going on without it\n";
    else if (read.foreign)
        err << "kyrin-cli: " << SettingsFileName.string() << " holds no settings; going on without it\n";
    if (o.interface) settings.Interface = *o.interface;
    if (o.portAddress) settings.PortAddress = *o.portAddress;

    Backends& devices =
        devices_.emplace(o.simulate, clock_, messages_, SensorModelFor(settings.Device).Number);
    PortIo* port = &devices.Port();
    EzUsbDriver* usb = &devices.UsbDriver();
    if (Simulation* sim = devices.Sim()) {
        if (const std::optional<std::string> problem = ApplySimulatedCardTiming(*sim, cardWait_))
            err << "kyrin-cli: " << *problem << '\n';
        if (prepareSimulation) prepareSimulation(*sim);
        UseSimulatedAdapterDefaults(settings);
    }
    if (o.trace) {
        port = &tracedPort_.emplace(*port, err);
        usb = &tracedUsb_.emplace(*usb, err);
    }

    ctx_ =
        std::make_unique<Context>(Services{clock_, delay_, messages_, *port, *usb, locale_}, devices.Ids());
    ctx_->SetStartupDefaults();
    BuildRegisterTable(ctx_->device.Table);
    ctx_->device.AppSettings = settings;
}

CliSession::~CliSession() = default;

bool CliSession::Connect() {
    switch (ConnectAdapter(*ctx_)) {
        case AdapterProblem::None:
            return !messages_.failed;
        case AdapterProblem::NoPortAddress:
            err_ << "kyrin-cli: no parallel port address set: give --port HEX or set it in CommPort.cfg\n";
            return false;
        case AdapterProblem::NoInterface:
            err_ << "kyrin-cli: no interface chosen: give --interface parallel|usb, or --simulate\n";
            return false;
        case AdapterProblem::NoCard:
            return false;  // the card search said why
    }
    return false;
}

}  // namespace kyrin::cli
