#include "cli/cli_options.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace kyrin::cli {

std::optional<int32_t> ParseHexWord(const std::string& text) {
    std::string_view digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.remove_prefix(2);
    if (digits.empty() || digits.size() > 4) return std::nullopt;
    for (char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    int32_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    return value;
}

namespace {

std::optional<int64_t> ParseCount(const std::string& text) {
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
    return value;
}

std::optional<float> ParseDelay(const std::string& text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0 ||
        value > 3600000.0)
        return std::nullopt;
    return static_cast<float>(value);
}

}  // namespace

std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args, std::string& error) {
    CliOptions o;
    size_t i = 0;
    auto fail = [&](std::string message) {
        error = std::move(message);
        return std::nullopt;
    };
    auto value = [&](const std::string& option) -> const std::string* {
        if (i + 1 >= args.size()) {
            error = option + " needs a value";
            return nullptr;
        }
        return &args[++i];
    };
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
            return o;
        }
        if (o.command == "stream" && a == "--count") {
            const std::string* v = value(a);
            if (!v) return std::nullopt;
            o.count = ParseCount(*v);
            if (!o.count) return fail("--count needs a whole number of passes from 1 up, not \"" + *v + "\"");
            continue;
        }
        if (o.command == "stream" && a == "--delay") {
            const std::string* v = value(a);
            if (!v) return std::nullopt;
            const std::optional<float> d = ParseDelay(*v);
            if (!d) return fail("--delay needs milliseconds from 0 to 3600000, not \"" + *v + "\"");
            o.delayMs = *d;
            continue;
        }
        if (a == "--simulate") {
            o.simulate = true;
        } else if (a == "--trace") {
            o.trace = true;
        } else if (a == "--interface") {
            const std::string* v = value(a);
            if (!v) return std::nullopt;
            if (*v == "parallel")
                o.interface = 1;
            else if (*v == "usb")
                o.interface = 2;
            else
                return fail("--interface must be parallel or usb, not \"" + *v + "\"");
        } else if (a == "--port") {
            const std::string* v = value(a);
            if (!v) return std::nullopt;
            const std::optional<int32_t> port = ParseHexWord(*v);
            if (!port || *port == 0)
                return fail("--port needs a port address of one to four hexadecimal digits, not \"" + *v +
                            "\"");
            o.portAddress = static_cast<int16_t>(*port >= 0x8000 ? *port - 0x10000 : *port);
        } else if (a.starts_with("--") || (o.command.empty() && a.starts_with("-"))) {
            // No register name or value begins with "--"; after the command "-5" is an argument.
            return fail("unknown option \"" + a + "\"");
        } else if (!o.command.empty()) {
            o.arguments.push_back(a);  // register names and values
        } else {
            o.command = a;
        }
    }
    if (o.command.empty()) return fail("no command given");
    const auto noArguments = [&] {
        if (!o.arguments.empty()) error = o.command + " takes no argument \"" + o.arguments[0] + "\"";
        return o.arguments.empty();
    };
    if (o.command == "read") {
        if (o.arguments.empty()) return fail("read needs at least one register name");
    } else if (o.command == "write") {
        if (o.arguments.size() != 2) return fail("write needs a register name and a hexadecimal value");
        if (!ParseHexWord(o.arguments[1]))
            return fail("\"" + o.arguments[1] +
                        "\" is not a value of one to four hexadecimal digits (0x optional)");
    } else if (o.command == "list" || o.command == "stream" || o.command == "cards" || o.command == "flash") {
        if (!noArguments()) return std::nullopt;
    } else {
        return fail("unknown command \"" + o.command + "\"");
    }
    return o;
}

std::string UsageText() {
    return R"(Usage: kyrin-cli [--simulate] [--interface parallel|usb] [--port HEX] [--trace] COMMAND ...

Reads and writes the registers of a Kyrin27125/Kyrin27120 sensor over the parallel-port
adapter or the USB-to-SPI card, or over the built-in simulated sensor.

Options:
  --simulate             use the simulated sensor behind simulated adapters (no hardware);
                         the parallel adapter unless an interface is chosen
  --interface parallel|usb
                         the adapter to use; without it, the one CommPort.cfg names
  --port HEX             parallel port base address (one to four hex digits, e.g. 378);
                         without it, the one CommPort.cfg names
  --trace                print every SPI frame on standard error: MOSI 0xHHHH MISO 0xHHHH
  --help                 show this text

Settings come from CommPort.cfg in the current directory when it exists; options override
them. The file is never written.

Commands:
  read NAME...           read registers; one line each, tab-separated: label, value,
                         scaled value, word in hex, new-data flag (0 or 1). NAME is a label
                         or its constant name (ZGYRO_OFF), in any case
  write NAME HEX         write one to four hex digits (0x optional) into a register, then
                         read it back and print it as read does
  list                   the register listing: every register with address, word and value
  stream [--count N] [--delay MS]
                         read the twelve output registers N times (default: until stopped),
                         one line per pass with the twelve scaled values, two decimals,
                         tab-separated; MS milliseconds between passes
  cards                  the USB cards found: slot, name, type, descriptors, revision, speed
  flash                  save the sensor's configuration registers to its flash memory

Exit status: 0 done; 1 the sensor could not be reached (no interface chosen, port not
accessible, card not found, a link error) or an unknown register; 2 a usage error (bad
option or value, a register that cannot be read or written).
)";
}

}  // namespace kyrin::cli
