#include "base/outcome_text.h"

#include <utility>

namespace kyrin {

namespace {

// A message in the application's title, without an icon.
OutcomeMessage Plain(std::string text) {
    return {std::move(text), std::nullopt, MessageIcon::None};
}

}  // namespace

OutcomeMessage MessageFor(const Outcome& o) {
    switch (o.key) {
        case MessageKey::None:
            return {};
        case MessageKey::ParallelPortNotFound:
            return {"No parallel port was found at address " + o.subject +
                        ". Check the port address, and that the parport_pc and ppdev kernel modules are "
                        "loaded (" +
                        o.place + " lists the ports and their addresses).",
                    std::nullopt, MessageIcon::Exclamation};
        case MessageKey::ParallelPortUnusable:
            return {"The parallel port at address " + o.subject + " (" + o.place +
                        ") cannot be used: " + o.reason + ". Check the permissions of " + o.place +
                        "; as a rule your user must be a member of the lp group (log in again after joining "
                        "it).",
                    std::nullopt, MessageIcon::Exclamation};
        case MessageKey::PortDriverNotInstalled:
            return {"The required I/O drivers could not be installed.", std::string("Error"),
                    MessageIcon::None};
        case MessageKey::CardBoardInfo:
            return Plain("Error getting Board Info");
        case MessageKey::NoCards:
            return Plain("No USB Buffers Found, Please Verify Setup and Restart");
        case MessageKey::NoValidCards:
            return Plain("No Valid USB Buffers Found, Please Verify Setup and Restart");
        case MessageKey::SpiWrite:
            return Plain("Error Writing SPI");
        case MessageKey::SpiRead:
            return Plain("Error Reading SPI");
        case MessageKey::SpiSetup:
            return Plain("Error Setting up SPI");
        case MessageKey::SpiBits:
            return Plain("Error Setting SPI Bits");
    }
    return {};
}

}  // namespace kyrin
