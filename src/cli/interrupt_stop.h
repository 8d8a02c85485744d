#pragma once

namespace kyrin::cli {

/// While it lives, an interrupt (Ctrl-C) or a termination request does not end the program at
/// once but asks the running command to stop, so it can finish its output and its summary; a
/// second one ends the program as usual. The handlers in place before are put back when it ends.
/// One at a time.
class InterruptStop {
  public:
    InterruptStop();
    ~InterruptStop();
    InterruptStop(const InterruptStop&) = delete;
    InterruptStop& operator=(const InterruptStop&) = delete;

    /// A stop was asked for since the latest InterruptStop was made.
    static bool Requested();
};

}  // namespace kyrin::cli
