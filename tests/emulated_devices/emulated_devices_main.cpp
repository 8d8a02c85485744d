// The tests' entry: without umockdev's preload library in this process, start again with it, so
// that this process and the programs it starts see the test bed's devices.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "emulated_devices.h"

int main(int argc, char** argv) {
    const char* loaded = std::getenv("LD_PRELOAD");
    if (loaded == nullptr || std::strstr(loaded, "libumockdev-preload") == nullptr) {
        std::string preload = kyrin::emulated::PreloadLibrary;
        if (loaded && *loaded) preload = preload + ":" + loaded;
        setenv("LD_PRELOAD", preload.c_str(), 1);
        // The sanitizers' runtime cannot be first in the library list then; that is fine here.
        setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 0);
        execv("/proc/self/exe", argv);
        std::cerr << "cannot start again with umockdev's preload library: " << std::strerror(errno) << "\n";
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
