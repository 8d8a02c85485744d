#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "wire/usb_card_ids.h"

namespace kyrin {

/// A few lines are all the ID file holds; more is not read.
inline constexpr std::size_t MaxUsbCardIdFileBytes = 64 * 1024;

/// The environment variable `name`, when set.
std::optional<std::string> EnvironmentVariable(const char* name);

/// The defaults, overridden first by the file UsbCardIdFile() names, then by the variables
/// KYRIN_USB_VENDOR_ID, KYRIN_USB_PRODUCT_ID_A and KYRIN_USB_PRODUCT_ID_B of `env`
/// (hexadecimal, "0x" optional) where set. Bad values are ignored. Only a regular file is read,
/// and only its first MaxUsbCardIdFileBytes bytes: a FIFO or device there is passed over.
UsbCardIds ConfiguredUsbCardIds(
    const std::function<std::optional<std::string>(const char* name)>& env = EnvironmentVariable);

}  // namespace kyrin
