#pragma once

#include <string>
#include <utility>

namespace kyrin {

/// What a core operation tells its caller instead of showing anything: whether it worked and,
/// when it did not, which message the user is to see (`key`) with the facts that message names.
/// The core never words or shows a message; a front end (window, command line, library) turns
/// an outcome into its own way of telling the user, with the text `MessageFor`
/// (base/outcome_text.h) gives for the key.
///
/// An operation whose failure is found deep inside a transfer (a register read on the card)
/// reports it through the `OutcomeReporter` its front end handed down, at the moment it happens;
/// one whose failure is known when it returns returns the `Outcome`.
enum class Status { Ok, Failed };

/// One key per message the user can be shown. A new failure gets a key here and its text in
/// base/outcome_text.cpp, nowhere else.
enum class MessageKey {
    None,
    ParallelPortNotFound,    // subject: the port address; place: where the ports are listed
    ParallelPortUnusable,    // subject: the port address; place: the device file; reason
    PortDriverNotInstalled,  // the port-access driver is missing after its installation ran
    CardBoardInfo,           // a card's identification could not be read
    NoCards,                 // no card answered at all; reason: cards there that could not be opened
    NoValidCards,            // cards answered but none identified itself
    SpiWrite,                // a command packet was not taken by the card
    SpiRead,                 // a reply was short or missing
    SpiSetup,                // the word delay could not be set or read back
    SpiBits,                 // the static bits could not be set
    DatalogNoChannel,        // a datalog run was asked for with no channel ticked
    DatalogFileAccess,       // subject: a datalog file's name; reason: why it cannot be created
    DatalogFileWrite,        // subject: a datalog file's name; reason: why writing it failed
};

struct Outcome {
    Status status = Status::Ok;
    MessageKey key = MessageKey::None;
    std::string subject;  // what the message is about: a port address, a file name
    std::string place;    // where the user is told to look: a device file, a directory
    std::string reason;   // the system's own reason (strerror text), empty when there is none

    static Outcome Success() { return {}; }
    static Outcome Failure(MessageKey key, std::string subject = {}, std::string place = {},
                           std::string reason = {}) {
        return {Status::Failed, key, std::move(subject), std::move(place), std::move(reason)};
    }
    bool Ok() const { return status == Status::Ok; }
};

/// Where the core reports an outcome the moment it happens. The front end provides it: the
/// window program shows a message box, kyrin-cli writes a line on standard error, tests record.
class OutcomeReporter {
  public:
    virtual ~OutcomeReporter() = default;
    virtual void Report(const Outcome& outcome) = 0;
};

}  // namespace kyrin
