#include "link/usb_card_ids.h"

namespace kyrin {

UsbCardIds DefaultUsbCardIds() { return {0x04B4, 0x1002, 0x1003}; }

// Placeholder: the environment override lands with the card code.
UsbCardIds ConfiguredUsbCardIds() { return DefaultUsbCardIds(); }

}  // namespace kyrin
