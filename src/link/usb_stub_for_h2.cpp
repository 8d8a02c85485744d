// Placeholder bodies until the USB card code lands.
#include "link/usb_card_access.h"
#include "link/usb_spi_link.h"

namespace kyrin {
// Returns 0, which callers take as a device that could not be opened.
UsbHandle UsbCardAccess::OpenCard(const std::string&) { return 0; }
void UsbCardAccess::CloseCard(UsbHandle) {}
// Leaves `length` as passed in, so only the result shows that nothing moved.
int32_t UsbCardAccess::BulkTransfer(UsbHandle, int32_t, std::span<uint8_t>, uint32_t&) { return -2; }
int32_t UsbCardAccess::GetPipeInfo(UsbHandle, std::span<uint8_t>) { return 0; }
// "None" is the failure marker, not descriptor text.
std::string UsbCardAccess::GetStringDescriptor(UsbHandle, int) { return "None"; }
void UsbCardAccess::GetBoardInfo(UsbHandle, int) {}
void UsbCardAccess::EnumerateCards() {}
// Card state is left alone: by default SelectedCard stays -1.
void UsbCardAccess::FindCards() {}
void UsbSpiLink::Transfer(uint8_t) {}
void UsbSpiLink::SetWordDelay(uint8_t&) {}
void UsbSpiLink::SetStaticBits(uint8_t) {}
void UsbSpiLink::ReadSetup() {}
int32_t UsbSpiLink::ReadWord(int16_t) { return 0; }
void UsbSpiLink::WriteFramePair(int32_t, int32_t) {}
}  // namespace kyrin
