#include "program/backends.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/recording_messages.h"

namespace kyrin {
namespace {

namespace fs = std::filesystem;

// The configured card IDs concern real cards only; with --simulate the file is never opened,
// so nothing there can stall the start.
TEST(Backends, TheSimulatedDevicesNeverReadTheCardIdFile) {
    const fs::path config = fs::temp_directory_path() / ("kyrin-backends-" + std::to_string(::getpid()));
    fs::create_directories(config / "kyrin-eval");
    std::ofstream(config / "kyrin-eval" / "usb-card-ids") << "KYRIN_USB_VENDOR_ID=1234\n";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    SystemClock clock;
    test::RecordingMessages messages;
    const Backends simulated(true, clock, messages);
    EXPECT_EQ(simulated.Ids().VendorId, DefaultUsbCardIds().VendorId);
    ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(config);
}

}  // namespace
}  // namespace kyrin
