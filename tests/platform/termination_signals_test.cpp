/*
 * Raises each handled signal in the test process itself and checks that it turns up as readable
 * data on a descriptor, that Take returns its number and empties the descriptor, and that
 * destruction restores the earlier SIGTERM handler.
 */
#include "platform/termination_signals.h"

#include <gtest/gtest.h>
#include <poll.h>

namespace kyrin {
namespace {

bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    // A timeout of 0 makes poll report the present state without waiting.
    return ::poll(&p, 1, 0) == 1;
}

TEST(TerminationSignals, EachSignalBecomesAByteUntilTheHandlersArePutBack) {
    struct sigaction before {};
    ::sigaction(SIGTERM, nullptr, &before);
    {
        TerminationSignals signals;
        ASSERT_GE(signals.ReadFd(), 0);
        EXPECT_FALSE(Readable(signals.ReadFd()));
        for (int signal : TerminationSignals::Signals) {
            ::raise(signal);  // would end the test program without the handler
            EXPECT_TRUE(Readable(signals.ReadFd())) << signal;
            EXPECT_EQ(signals.Take(), signal);
            EXPECT_FALSE(Readable(signals.ReadFd()));
        }
        EXPECT_EQ(signals.Take(), 0);
    }
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace kyrin
