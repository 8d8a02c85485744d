#include "cli/cli_run.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string_view>

#include "base/conversions.h"
#include "base/number_format.h"
#include "base/settings.h"
#include "cli/cli_options.h"
#include "cli/trace_devices.h"
#include "config/register_listing.h"
#include "platform/deadline_delay.h"
#include "program/backends.h"
#include "program/context.h"
#include "registers/gyro_scale.h"
#include "sim/simulation.h"
#include "wire/usb_card_ids.h"

namespace kyrin::cli {

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
constexpr char Separator = '.';  // scripts read numbers with a decimal point whatever the locale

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

// The reserved rows share one label and have no index constant; they can be neither read nor
// written, which is a refusal, not an unknown name.
bool IsReservedName(const RegisterTable& table, std::string_view name) {
    for (int16_t i = 0; i <= table.LastRegisterIndex; ++i) {
        const RegisterEntry& e = table.Rows[static_cast<size_t>(i)];
        if (e.Hidden && std::ranges::equal(e.Label, name, [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return true;
    }
    return false;
}

bool IsGyroOutput(int16_t row) {
    return row >= XGYRO_OUT && row <= ZGYRO_OUT;
}

void PrintRead(std::ostream& out, const Context& ctx, int16_t row) {
    const RegisterEntry& e = ctx.Table.Rows[static_cast<size_t>(row)];
    const LastReadRecord& r = ctx.LastRead;
    out << e.Label << '\t' << r.Value << '\t' << GeneralDecimalText(r.Scaled, Separator) << '\t'
        << WordToHex(r.Value) << '\t' << (e.NDflag && r.NewData != 0 ? 1 : 0) << '\n';
}

// Makes the chosen adapter ready, as the main window does at start-up; false after saying why.
bool Connect(Context& ctx, StderrMessages& messages, std::ostream& err) {
    switch (ctx.AppSettings.Interface) {
        case InterfaceParallel:
            if (ctx.AppSettings.PortAddress == 0) {
                err << "kyrin-cli: no parallel port address set: give --port HEX or set it in CommPort.cfg\n";
                return false;
            }
            ctx.Parallel.Idle();  // opens the port: a port that cannot be used reports it here
            return !messages.failed;
        case InterfaceUsb:
            // A card that failed its identification was reported; another one may still serve.
            ctx.CardAccess.FindCards();
            if (!ctx.Cards.CurrentCard.Present) return false;
            ctx.Usb.SetStaticBits(ctx.UsbLink.UsbStaticBits);
            ctx.Usb.SetWordDelay(ctx.UsbLink.UsbWordDelay);
            return ctx.Cards.CurrentCard.Present;
        default:
            err << "kyrin-cli: no interface chosen: give --interface parallel|usb, or --simulate\n";
            return false;
    }
}

int Cards(Context& ctx, StderrMessages& messages, std::ostream& out, std::ostream& err) {
    ctx.CardAccess.EnumerateCards();
    if (ctx.Cards.CardCount == 0) {
        err << "kyrin-cli: no USB card found\n";
        return ExitFailed;
    }
    for (size_t slot = 0; slot < ctx.Cards.UsbCards.size(); ++slot) {
        const UsbCardInfo& c = ctx.Cards.UsbCards[slot];
        if (c.Name.empty() || !c.Present) continue;  // a card that failed its identification was reported
        out << slot << '\t' << c.Name << '\t' << c.CardType << '\t' << c.Descriptor0 << '\t' << c.Descriptor1
            << '\t' << GeneralDecimalText(c.Rev, Separator) << '\t' << c.Speed << '\n';
    }
    return messages.failed ? ExitFailed : ExitOk;
}

int Stream(Context& ctx, const CliOptions& o, StderrMessages& messages, std::ostream& out, bool terminal) {
    SETGYROSCALES(ctx.Registers, ctx.LastRead, ctx.Table);
    const bool flushEachPass = terminal || o.delayMs > 0.0f;
    std::string line;
    for (int64_t pass = 0; !o.count || pass < *o.count; ++pass) {
        if (pass > 0 && o.delayMs > 0.0f) ctx.services.delay.DelayMs(o.delayMs);
        line.clear();
        for (int16_t row = SUPPLY_OUT; row <= AUX_ADC; ++row) {
            ctx.Registers.ReadRegister(row);
            if (row != SUPPLY_OUT) line += '\t';
            line += FormatNumber(ctx.LastRead.Scaled, "0.00", Separator);
        }
        line += '\n';
        if (messages.failed) return ExitFailed;  // the pass holds values the link never delivered
        out << line;
        if (flushEachPass) out.flush();
        if (!out) return ExitFailed;
    }
    return ExitOk;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal,
           const std::function<void(Simulation&)>& prepareSimulation) {
    std::string error;
    const std::optional<CliOptions> parsed = ParseCliOptions(args, error);
    if (!parsed) {
        err << "kyrin-cli: " << error << "\nTry 'kyrin-cli --help'.\n";
        return ExitUsage;
    }
    const CliOptions& o = *parsed;
    if (o.help) {
        out << UsageText();
        return ExitOk;
    }

    Settings settings;
    ReadSettings(settings);  // CommPort.cfg when present; never written back
    if (o.interface) settings.Interface = *o.interface;
    if (o.portAddress) settings.PortAddress = *o.portAddress;

    SystemClock clock;
    DeadlineDelay delay(clock);
    StderrMessages messages(err);
    CLocale locale;
    Backends devices(o.simulate, clock, messages, settings.Device == 27120 ? 27120 : 27125);
    PortIo* port = &devices.Port();
    EzUsbDriver* usb = &devices.UsbDriver();
    if (Simulation* sim = devices.Sim()) {
        if (prepareSimulation) prepareSimulation(*sim);
        // The simulated adapters need no set-up: take the parallel one unless told otherwise,
        // at any address.
        if (settings.Interface != InterfaceParallel && settings.Interface != InterfaceUsb)
            settings.Interface = InterfaceParallel;
        if (settings.PortAddress == 0) settings.PortAddress = 0x378;
    }
    std::optional<TracingPortIo> tracedPort;
    std::optional<TracingEzUsbDriver> tracedUsb;
    if (o.trace) {
        port = &tracedPort.emplace(*port, err);
        usb = &tracedUsb.emplace(*usb, err);
    }

    auto ctx =
        std::make_unique<Context>(Services{clock, delay, messages, *port, *usb, locale}, devices.Ids());
    ctx->SetStartupDefaults();
    BuildRegisterTable(ctx->Table);
    ctx->AppSettings = settings;

    if (o.command == "cards") return Cards(*ctx, messages, out, err);

    // Register names are checked before any traffic.
    std::vector<int16_t> rows;
    const size_t names = o.command == "read" ? o.arguments.size() : o.command == "write" ? 1 : 0;
    for (size_t i = 0; i < names; ++i) {
        const std::optional<int16_t> row = FindRegister(ctx->Table, o.arguments[i]);
        if (!row && IsReservedName(ctx->Table, o.arguments[i])) {
            err << "kyrin-cli: " << o.arguments[i] << " is a reserved register and cannot be "
                << (o.command == "read" ? "read" : "written") << '\n';
            return ExitUsage;
        }
        if (!row) {
            err << "kyrin-cli: unknown register \"" << o.arguments[i] << "\"\n";
            return ExitFailed;
        }
        const RegisterEntry& e = ctx->Table.Rows[static_cast<size_t>(*row)];
        if (o.command == "read" && !e.ReadFlag) {
            err << "kyrin-cli: " << e.Label << " cannot be read\n";
            return ExitUsage;
        }
        if (o.command == "write" && !e.WriteFlag) {
            err << "kyrin-cli: " << e.Label << " cannot be written\n";
            return ExitUsage;
        }
        rows.push_back(*row);
    }

    if (!Connect(*ctx, messages, err)) return ExitFailed;
    // From here a message means the link failed during this command; what it left in LastRead
    // was not read from the sensor and is not printed.
    messages.failed = false;

    if (o.command == "read") {
        bool gyro = false;
        for (int16_t row : rows) gyro = gyro || IsGyroOutput(row);
        if (gyro) SETGYROSCALES(ctx->Registers, ctx->LastRead, ctx->Table);
        for (int16_t row : rows) {
            ctx->Registers.ReadRegister(row);
            if (messages.failed) return ExitFailed;
            PrintRead(out, *ctx, row);
        }
    } else if (o.command == "write") {
        const int16_t row = rows.front();
        ctx->Registers.WriteRegister(row, *ParseHexWord(o.arguments[1]));
        if (!messages.failed && ctx->Table.Rows[static_cast<size_t>(row)].ReadFlag) {
            delay.DelayMs(50);  // as the register window waits before its read-back
            ctx->Registers.ReadRegister(row);
            if (messages.failed) return ExitFailed;
            PrintRead(out, *ctx, row);
        }
    } else if (o.command == "list") {
        SETGYROSCALES(ctx->Registers, ctx->LastRead, ctx->Table);
        std::string text = BuildRegisterListing(ctx->Registers, ctx->Table, ctx->LastRead, Separator);
        if (messages.failed) return ExitFailed;
        if (terminal) std::erase(text, '\r');
        out << text;
    } else if (o.command == "stream") {
        return Stream(*ctx, o, messages, out, terminal);
    } else if (o.command == "flash") {
        ctx->Registers.SaveToFlash(250);
    }
    return messages.failed ? ExitFailed : ExitOk;
}

}  // namespace kyrin::cli
