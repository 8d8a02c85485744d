/*
 * Writes a card ID file into a private configuration directory and checks which IDs are read from
 * it. Content past the size limit, or something other than a regular file in its place, must leave
 * the default IDs standing.
 */
#include "platform/usb_card_id_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace kyrin {
namespace {

namespace fs = std::filesystem;

class UsbCardIdFileTest : public ::testing::Test {
  protected:
    UsbCardIdFileTest() {
        config = fs::temp_directory_path() / ("kyrin-ids-" + std::to_string(::getpid()));
        fs::remove_all(config);
        fs::create_directories(config / "kyrin-eval");
        file = config / "kyrin-eval" / "usb-card-ids";
    }
    ~UsbCardIdFileTest() override { fs::remove_all(config); }

    UsbCardIds Configured() const {
        // Answers for XDG_CONFIG_HOME alone, so the environment of whoever runs the tests cannot
        // change the result.
        return ConfiguredUsbCardIds([&](const char* name) -> std::optional<std::string> {
            if (std::string_view(name) == "XDG_CONFIG_HOME") return config.string();
            return std::nullopt;
        });
    }

    fs::path config;
    fs::path file;
};

TEST_F(UsbCardIdFileTest, ReadsOnlyTheFirst64KiBOfARegularFile) {
    std::ofstream(file) << "KYRIN_USB_VENDOR_ID=1234\n";
    EXPECT_EQ(Configured().VendorId, 0x1234);

    // The padding alone fills the limit, so the product line starts beyond it while the vendor
    // line is still read.
    std::ofstream(file) << "KYRIN_USB_VENDOR_ID=1234\n"
                        << std::string(MaxUsbCardIdFileBytes, '#') << "\nKYRIN_USB_PRODUCT_ID_A=5678\n";
    const UsbCardIds ids = Configured();
    EXPECT_EQ(ids.VendorId, 0x1234);
    EXPECT_EQ(ids.ProductIdA, DefaultUsbCardIds().ProductIdA);  // beyond the limit
}

// Neither waits for a writer nor reads without end: the defaults stand.
TEST_F(UsbCardIdFileTest, AFifoOrDeviceInItsPlaceIsPassedOver) {
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(Configured().VendorId, DefaultUsbCardIds().VendorId);
    // The FIFO has to go first, because create_symlink fails on a name that exists.
    fs::remove(file);
    fs::create_symlink("/dev/zero", file);
    EXPECT_EQ(Configured().VendorId, DefaultUsbCardIds().VendorId);
}

}  // namespace
}  // namespace kyrin
