#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kyrin {

/// What was found in one of the four driver slots.
struct UsbCardInfo {
    std::string Name;         // "Ezusb-0".."Ezusb-3"; empty when no card was found in the slot
    bool Present = false;     // supported card whose identification was read without error
    std::string CardType;     // "Dravik" or "Quenta"
    std::string Descriptor0;  // string descriptor 1
    std::string Descriptor1;  // string descriptor 2
    float Rev = 0.0f;         // firmware revision
    std::string Speed;        // "2" high speed, "1.1" otherwise
};

/// The card search result and the chosen card. CurrentCard.Present is the USB link's ready flag.
struct UsbCardState {
    std::array<UsbCardInfo, 4> UsbCards{};
    int16_t CardCount = 0;
    int16_t SelectedCard = -1;
    UsbCardInfo CurrentCard{};
};

/// The USB link's settings and the answers it last received.
struct UsbLinkState {
    // The answers of the last transfer received, first word first; words past its count keep
    // earlier ones. The debug window shows them; a read on a link not ready gives the second.
    std::array<int32_t, 16> LastReply{};
    uint8_t UsbWordCount = 0;
    uint8_t UsbChannel = 1;
    uint8_t UsbWordDelay = 25;
    uint8_t UsbStaticBits = 0x78;
    bool UsbPolarity = true;
};

}  // namespace kyrin
