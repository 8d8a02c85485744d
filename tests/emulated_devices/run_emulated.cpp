// Runs one program against the emulated card and parallel port, the way it would run against
// real ones: kyrin-emulated-devices [OPTIONS] -- PROGRAM [ARGS...]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "emulated_devices.h"
#include "platform/clock.h"

extern char** environ;

namespace {

constexpr const char* Usage =
    "usage: kyrin-emulated-devices [--no-card] [--no-port] [--port-mode OCTAL] [--card-mode OCTAL]\n"
    "                              [--card-fault NAME [--fault-after N]] [--port-busy] -- PROGRAM [ARGS...]\n"
    "Runs PROGRAM with the USB-to-SPI card at /dev/bus/usb/001/002 and the parallel port\n"
    "/dev/parport0 (address 378) emulated, the simulated sensor behind both.\n"
    "Card faults: claim-busy, kernel-driver, stall, timeout, short-reply, gone-between-transfers,\n"
    "gone-mid-transfer; with --fault-after N they start after N commands answered well.\n";

bool CardFaultNamed(std::string_view name, kyrin::emulated::CardFault& fault) {
    using kyrin::emulated::CardFault;
    const std::pair<std::string_view, CardFault> names[] = {
        {"claim-busy", CardFault::ClaimBusy},
        {"kernel-driver", CardFault::KernelDriver},
        {"stall", CardFault::Stall},
        {"timeout", CardFault::Timeout},
        {"short-reply", CardFault::ShortReply},
        {"gone-mid-transfer", CardFault::GoneMidTransfer}};
    for (const auto& [n, f] : names)
        if (n == name) {
            fault = f;
            return true;
        }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kyrin::emulated;
    bool card = true, port = true, portBusy = false;
    long portMode = -1, cardMode = -1, faultAfter = 0;
    CardFault fault = CardFault::None;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (a == "--no-card") {
            card = false;
        } else if (a == "--no-port") {
            port = false;
        } else if (a == "--port-busy") {
            portBusy = true;
        } else if ((a == "--port-mode" || a == "--card-mode") && i + 1 < argc) {
            (a == "--port-mode" ? portMode : cardMode) = std::strtol(argv[++i], nullptr, 8);
        } else if (a == "--fault-after" && i + 1 < argc) {
            faultAfter = std::strtol(argv[++i], nullptr, 10);
        } else if (a == "--card-fault" && i + 1 < argc && CardFaultNamed(argv[i + 1], fault)) {
            ++i;
        } else {
            std::cerr << Usage;
            return 2;
        }
    }
    if (i >= argc) {
        std::cerr << Usage;
        return 2;
    }

    kyrin::SystemClock clock;
    EmulatedDevices devices(clock);
    if (card) devices.AddCard();
    devices.SetCardFault(fault, static_cast<int>(faultAfter));
    if (port) devices.AddPort();
    if (portBusy) devices.SetPortFault(PortFault::ClaimBusy);
    if (portMode >= 0 && port) devices.SetNodeMode("/dev/parport0", static_cast<unsigned>(portMode));
    if (cardMode >= 0 && card) devices.SetNodeMode("/dev/bus/usb/001/002", static_cast<unsigned>(cardMode));

    // The program sees the bed through umockdev's preload library.
    std::string preload = PreloadLibrary;
    if (const char* old = std::getenv("LD_PRELOAD"); old && *old) preload = preload + ":" + old;
    setenv("LD_PRELOAD", preload.c_str(), 1);

    pid_t child = 0;
    if (const int e = posix_spawnp(&child, argv[i], nullptr, nullptr, argv + i, environ); e != 0) {
        std::cerr << "kyrin-emulated-devices: cannot start " << argv[i] << ": " << std::strerror(e) << "\n";
        return 127;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return 127;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
