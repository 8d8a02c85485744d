/*
 * Words an outcome for the user: the key picks the text, and the outcome's subject, place and
 * reason are spliced in where the message names them. Messages of one paragraph are built in
 * MessageFor itself. The two datalog file errors come from MessageParagraphs and are joined by
 * Warning, so a front end that lays out the paragraphs itself shows the same words. The status
 * field is not consulted.
 */
#include "base/outcome_text.h"

#include <utility>

namespace kyrin {

namespace {

// A message in the application's title, without an icon.
OutcomeMessage Plain(std::string text) {
    return {std::move(text), std::nullopt, MessageIcon::None};
}

// A warning of several paragraphs: in the box a line break first and a blank line between them.
OutcomeMessage Warning(const std::vector<std::string>& paragraphs) {
    std::string text;
    // `text` is empty only before the first paragraph, so "A" and "B" become a line break, "A", a
    // blank line and "B".
    for (const std::string& p : paragraphs) text += (text.empty() ? "\r\n" : "\r\n\r\n") + p;
    return {std::move(text), std::nullopt, MessageIcon::Exclamation};
}

}  // namespace

std::vector<std::string> MessageParagraphs(const Outcome& o) {
    switch (o.key) {
        case MessageKey::DatalogFileAccess:
            return {"FILE ACCESS ERROR", "File name = " + o.subject,
                    "This file may already be open by another application.",
                    "Close the file or choose a different file name.", "The system reports: " + o.reason};
        case MessageKey::DatalogFileWrite:
            return {"FILE WRITE ERROR", "File name = " + o.subject, "The system reports: " + o.reason,
                    "This file was not written. The files completed before it are kept."};
        // Empty tells the caller to use MessageFor's text instead. A new message of several
        // paragraphs needs a case here and one in MessageFor that passes them to Warning.
        default:
            return {};
    }
}

OutcomeMessage MessageFor(const Outcome& o) {
    // Each key has its own case and there is no default, so a compiler that warns about unhandled
    // enumerators can point out a new key without a text.
    switch (o.key) {
        // Outcome::Success() carries this key, so a success yields an empty text.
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
        // The reason is optional; without the check for an empty one, the message would end in two
        // stray line breaks.
        case MessageKey::NoCards:
            // Cards that are there but cannot be used follow, each with the system's reason.
            return Plain("No USB Buffers Found, Please Verify Setup and Restart" +
                         (o.reason.empty() ? std::string() : "\r\n\r\n" + o.reason));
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
        case MessageKey::DatalogNoChannel:
            return {"Please check at least one DATA SELECTION box.", std::string(), MessageIcon::None};
        case MessageKey::DatalogFileAccess:
        case MessageKey::DatalogFileWrite:
            return Warning(MessageParagraphs(o));
    }
    return {};
}

}  // namespace kyrin
