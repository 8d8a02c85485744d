#include "cli/hardware.h"

#include "platform/ppdev_port_io.h"

#if __has_include("platform/libusb_ezusb_driver.h")
#include "platform/libusb_ezusb_driver.h"
#define KYRIN_HAVE_LIBUSB_DRIVER 1
#endif

namespace kyrin::cli {

std::unique_ptr<PortIo> MakeHardwarePort(MessageBoxService& messages) {
    return std::make_unique<PpdevPortIo>(messages);
}

#ifdef KYRIN_HAVE_LIBUSB_DRIVER
std::unique_ptr<EzUsbDriver> MakeHardwareUsbDriver(UsbCardIds ids) {
    return std::make_unique<LibusbEzUsbDriver>(ids);
}
#else
namespace {
// Stands in while the card driver is not part of the build: no card is ever found.
class AbsentUsbDriver final : public EzUsbDriver {
  public:
    UsbHandle Open(const std::string&) override { return 0; }
    int32_t IoControl(UsbHandle, uint32_t, std::span<const uint8_t>, std::span<uint8_t>,
                      uint32_t& moved) override {
        moved = 0;
        return 0;
    }
    void Close(UsbHandle) override {}
};
}  // namespace
std::unique_ptr<EzUsbDriver> MakeHardwareUsbDriver(UsbCardIds) {
    return std::make_unique<AbsentUsbDriver>();
}
#endif

}  // namespace kyrin::cli
