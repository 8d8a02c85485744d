#include "cli/interrupt_stop.h"

#include <signal.h>

#include <csignal>

namespace kyrin::cli {

namespace {

// A signal handler can reach nothing but a flag of this kind.
volatile std::sig_atomic_t stopRequested = 0;
struct sigaction previousInterrupt {};
struct sigaction previousTerminate {};

extern "C" void RequestStop(int) {
    stopRequested = 1;
}

}  // namespace

InterruptStop::InterruptStop() {
    stopRequested = 0;
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;  // a second one ends the program as usual
    sigaction(SIGINT, &action, &previousInterrupt);
    sigaction(SIGTERM, &action, &previousTerminate);
}

InterruptStop::~InterruptStop() {
    sigaction(SIGINT, &previousInterrupt, nullptr);
    sigaction(SIGTERM, &previousTerminate, nullptr);
}

bool InterruptStop::Requested() {
    return stopRequested != 0;
}

}  // namespace kyrin::cli
