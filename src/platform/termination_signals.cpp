#include "platform/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kyrin {

namespace {

// A signal handler may do little more than write(2): the byte carries the signal's number.
volatile sig_atomic_t writeFd = -1;

extern "C" void OnTermination(int signal) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    if (writeFd >= 0) (void)!::write(writeFd, &byte, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals() {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;  // the signals then keep their default
    writeFd = pipe_[1];
    struct sigaction action {};
    action.sa_handler = OnTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < Signals.size(); ++i) ::sigaction(Signals[i], &action, &previous_[i]);
}

TerminationSignals::~TerminationSignals() {
    if (pipe_[0] < 0) return;
    for (size_t i = 0; i < Signals.size(); ++i) ::sigaction(Signals[i], &previous_[i], nullptr);
    writeFd = -1;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

int TerminationSignals::Take() {
    int last = 0;
    unsigned char byte = 0;
    while (pipe_[0] >= 0 && ::read(pipe_[0], &byte, 1) == 1) last = byte;
    return last;
}

}  // namespace kyrin
