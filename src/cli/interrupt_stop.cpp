/*
 * Records the first stop signal in a flag that the running command polls, and puts the earlier
 * handlers back on destruction. Handler and object share file-level state, so the constructor sets
 * it before installing any handler; the signal number stays readable after the object is gone.
 */
#include "cli/interrupt_stop.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

namespace kyrin::cli {

namespace {

constexpr std::array StopSignals{SIGINT, SIGTERM, SIGHUP};

// A signal handler can reach nothing but lock-free atomics.
std::atomic<int> stopSignal{0};
std::atomic<bool> holdTold{false};
const char* holdText = nullptr;
size_t holdLength = 0;
std::array<struct sigaction, StopSignals.size()> previous{};
struct sigaction previousPipe {};

extern "C" void RequestStop(int signal) {
    int none = 0;
    // Only the first signal finds 0 here and stores its number; later ones go on below.
    if (stopSignal.compare_exchange_strong(none, signal)) return;
    if (!holdText) {  // the second one ends the program as the signal does by default
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        // The signal is blocked while its handler runs, so the raised one takes effect on return.
        return;
    }
    if (!holdTold.exchange(true)) (void)!::write(STDERR_FILENO, holdText, holdLength);
}

}  // namespace

InterruptStop::InterruptStop(const char* holdMessage) {
    stopSignal = 0;
    holdTold = false;
    holdText = holdMessage;
    holdLength = holdMessage ? std::strlen(holdMessage) : 0;
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    for (const int s : StopSignals) sigaddset(&action.sa_mask, s);  // one handler at a time
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < StopSignals.size(); ++i) sigaction(StopSignals[i], &action, &previous[i]);
    if (holdMessage) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &previousPipe);
    }
}

InterruptStop::~InterruptStop() {
    for (size_t i = 0; i < StopSignals.size(); ++i) sigaction(StopSignals[i], &previous[i], nullptr);
    if (holdText) sigaction(SIGPIPE, &previousPipe, nullptr);
    holdText = nullptr;
}

bool InterruptStop::Requested() {
    return stopSignal != 0;
}

int InterruptStop::ExitStatus() {
    const int signal = stopSignal;
    // Without a recorded signal SIGINT is assumed, which gives 130.
    return 128 + (signal != 0 ? signal : SIGINT);
}

}  // namespace kyrin::cli
