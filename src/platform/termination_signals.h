#pragma once

#include <signal.h>

#include <array>

namespace kyrin {

/// While it lives, SIGTERM, SIGHUP and SIGINT no longer end the program at once: each becomes a
/// byte on a pipe, which the event loop watches and answers as it answers the close box (so a
/// logout or a kill still saves the settings). The handlers in place before are put back when it
/// ends. One at a time.
class TerminationSignals {
  public:
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    /// The pipe's reading end: readable once a signal came.
    int ReadFd() const { return pipe_[0]; }
    /// Empties the pipe; the number of the last signal that came, 0 when none did.
    int Take();

    static constexpr std::array<int, 3> Signals{SIGTERM, SIGHUP, SIGINT};

  private:
    int pipe_[2] = {-1, -1};
    std::array<struct sigaction, 3> previous_{};
};

}  // namespace kyrin
