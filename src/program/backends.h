#pragma once

#include <memory>

#include "link/usb_card_state.h"
#include "platform/ezusb_driver.h"
#include "platform/message_box.h"
#include "platform/port_io.h"

namespace kyrin::cli {

/// The real parallel port and card driver of this platform.
std::unique_ptr<PortIo> MakeHardwarePort(MessageBoxService& messages);
std::unique_ptr<EzUsbDriver> MakeHardwareUsbDriver(UsbCardIds ids);

}  // namespace kyrin::cli
