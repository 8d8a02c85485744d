#pragma once

#include "link/usb_card_state.h"

namespace kyrin {

/// The IDs our card firmware reports, used when nothing overrides them.
UsbCardIds DefaultUsbCardIds();

/// The defaults, overridden by the environment variables KYRIN_USB_VENDOR_ID,
/// KYRIN_USB_PRODUCT_ID_A and KYRIN_USB_PRODUCT_ID_B (hexadecimal, "0x" optional) where set.
UsbCardIds ConfiguredUsbCardIds();

}  // namespace kyrin
