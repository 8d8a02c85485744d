// The tests' entry: with umockdev's preload library loaded, so that this process and the programs
// it starts see the test bed's devices.
#include <gtest/gtest.h>

#include "emulated_devices.h"

int main(int argc, char** argv) {
    kyrin::emulated::StartAgainWithPreload(argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
