#include "cli/hardware.h"

#include "platform/libusb_ezusb_driver.h"
#include "platform/ppdev_port_io.h"

namespace kyrin::cli {

std::unique_ptr<PortIo> MakeHardwarePort(MessageBoxService& messages) {
    return std::make_unique<PpdevPortIo>(messages);
}

std::unique_ptr<EzUsbDriver> MakeHardwareUsbDriver(UsbCardIds ids) {
    return std::make_unique<LibusbEzUsbDriver>(ids);
}

}  // namespace kyrin::cli
