/*
 * Searches the driver slots for supported USB cards, identifies them and selects the first usable
 * one. FindCards runs EnumerateCards, which opens each slot by name, compares the vendor and
 * product IDs and lets GetBoardInfo read strings, revision and speed through the handle that is
 * still open. Results go into the shared card state, while the speed check also sets the word
 * delay in the shared link state. A handle belongs to whoever opened it and must be closed by
 * them.
 */
#include "link/usb_card_access.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "wire/usb_wire.h"

namespace kyrin {

namespace {

// Bytes 8..11 of the device descriptor hold the IDs; fewer received cannot identify a card.
constexpr uint32_t DescriptorIdBytes = 12;

}  // namespace

UsbHandle UsbCardAccess::OpenCard(const std::string& name) {
    return driver_.Open(name);
}

void UsbCardAccess::CloseCard(UsbHandle handle) {
    // A failed open yields 0, so callers may pass on whatever OpenCard returned without checking
    // it.
    if (handle != 0) driver_.Close(handle);
}

int32_t UsbCardAccess::BulkTransfer(UsbHandle handle, int32_t pipe, std::span<uint8_t> buffer,
                                    uint32_t& length) {
    // `length` keeps the caller's value here, so callers must test the result before the count.
    if (handle == 0) return -2;
    // Never hand the driver more room than the buffer has, nor believe a count beyond it.
    const std::size_t asked = std::min<std::size_t>(length, buffer.size());
    const std::vector<uint8_t> in = PipeNumberRequest(static_cast<uint32_t>(pipe));
    uint32_t moved = 0;
    const int32_t result = driver_.IoControl(handle, IoctlBulkTransfer, in, buffer.first(asked), moved);
    length = std::min<uint32_t>(moved, static_cast<uint32_t>(asked));
    return result;
}

int32_t UsbCardAccess::GetPipeInfo(UsbHandle handle, std::span<uint8_t> buffer) {
    uint32_t moved = 0;
    // The buffer is both request and reply. The copy keeps the request intact while the driver
    // writes over the buffer.
    const std::vector<uint8_t> input(buffer.begin(), buffer.end());
    const int32_t result = driver_.IoControl(handle, IoctlGetPipeInfo, input, buffer, moved);
    // What the driver did not fill is not pipe information: clear it so no stale size is read.
    if (moved < buffer.size()) std::fill(buffer.begin() + moved, buffer.end(), uint8_t{0});
    return result;
}

std::string UsbCardAccess::GetStringDescriptor(UsbHandle handle, int index) {
    if (handle == 0) return "None";
    const std::vector<uint8_t> in = StringDescriptorRequest(static_cast<uint8_t>(index));
    // Two requests are needed: the first fetches just the head, whose byte 0 is the descriptor's
    // full length, and the second asks for that many bytes. A length of 18 means 2 header bytes
    // and 8 UTF-16 units.
    std::array<uint8_t, 4> head{};
    uint32_t moved = 0;
    if (driver_.IoControl(handle, IoctlGetStringDescriptor, in, head, moved) != IoctlSuccess || moved == 0)
        return "None";
    const uint8_t n = head[0];
    // Too short for the two header bytes, so there is no text. Unlike "None" this does not count
    // as a failure, and GetBoardInfo carries on.
    if (n < 2) return "";
    std::vector<uint8_t> full(n);
    moved = 0;
    if (driver_.IoControl(handle, IoctlGetStringDescriptor, in, full, moved) != IoctlSuccess) return "None";
    // Drops the zero bytes the driver did not fill, so they are not taken for text.
    full.resize(std::min<std::size_t>(moved, full.size()));
    return StringDescriptorText(full);
}

void UsbCardAccess::GetBoardInfo(UsbHandle handle, int slot) {
    if (slot < 0 || slot >= static_cast<int>(cards_.UsbCards.size())) return;
    UsbCardInfo& card = cards_.UsbCards[static_cast<std::size_t>(slot)];
    if (!card.Present || handle == 0) return;

    // Clears only Present: fields read before the failure keep their values, and CardCount still
    // includes the card.
    const auto fail = [&] {
        reports_.Report(Outcome::Failure(MessageKey::CardBoardInfo));
        card.Present = false;
    };

    card.Descriptor0 = GetStringDescriptor(handle, 1);
    if (card.Descriptor0 == "None") return fail();
    card.Descriptor1 = GetStringDescriptor(handle, 2);
    if (card.Descriptor1 == "None") return fail();

    std::array<uint8_t, 1> command{CardCmdRevision};
    uint32_t length = command.size();
    // The revision is a command and reply pair: the command must go out whole before the reply
    // pipe is read.
    if (BulkTransfer(handle, CardCommandPipe, command, length) != IoctlSuccess || length != command.size())
        return fail();
    std::array<uint8_t, 2> reply{};
    length = reply.size();
    if (BulkTransfer(handle, CardReplyPipe, reply, length) != IoctlSuccess || length != reply.size())
        return fail();
    card.Rev = RevisionFromReply(reply[0], reply[1]);

    std::array<uint8_t, PipeInfoBufferSize> pipes{};
    if (GetPipeInfo(handle, pipes) != IoctlSuccess) return fail();
    const uint16_t speedPipeSize = PipeMaxPacketSize(pipes, CardSpeedPipe);
    if (speedPipeSize == 0) return fail();
    // Full-speed bulk packets hold at most 64 bytes, so a larger size proves a high-speed
    // connection: 512 gives "2" and delay 10, 64 gives "1.1" and delay 35.
    if (speedPipeSize > 64) {
        card.Speed = std::string(1, '2');  // move-assigned: GCC 12 misreports assigning a literal
        link_.UsbWordDelay = 10;
    } else {
        // The separator follows the locale, so the text may also read "1,1".
        card.Speed = {'1', locale_.DecimalSeparator(), '1'};
        link_.UsbWordDelay = 35;
    }
}

void UsbCardAccess::EnumerateCards() {
    cards_.CardCount = 0;
    // The other fields keep values from an earlier search, so Present must be checked before they
    // are used.
    for (UsbCardInfo& card : cards_.UsbCards) {
        card.Name.clear();
        card.Present = false;
    }
    openProblems_.clear();
    for (int slot = 0; slot < static_cast<int>(cards_.UsbCards.size()); ++slot) {
        const std::string name = "Ezusb-" + std::to_string(slot);
        const UsbHandle h = OpenCard(name);
        if (h == 0) {
            // A card that is there but cannot be opened is not counted, but its reason is kept.
            if (std::string problem = driver_.OpenProblem(name); !problem.empty())
                openProblems_.push_back(std::move(problem));
            continue;
        }
        // A fresh buffer per slot, and a slot whose request fails is skipped: it must not be
        // judged on what another device left behind.
        std::array<uint8_t, DeviceDescriptorBufferSize> descriptor{};
        const std::vector<uint8_t> in(descriptor.begin(), descriptor.end());
        uint32_t moved = 0;
        const int32_t result = driver_.IoControl(h, IoctlGetDeviceDescriptor, in, descriptor, moved);
        if (result == IoctlSuccess && moved >= DescriptorIdBytes) {
            const uint16_t vendor = DescriptorVendorId(descriptor);
            const uint16_t product = DescriptorProductId(descriptor);
            const bool typeA = product == ids_.ProductIdA;
            const bool typeB = product == ids_.ProductIdB;
            if (vendor == ids_.VendorId && (typeA || typeB)) {
                ++cards_.CardCount;
                UsbCardInfo& card = cards_.UsbCards[static_cast<std::size_t>(slot)];
                // Must be set before GetBoardInfo, which returns at once for a slot not present
                // and clears the flag again on failure.
                card.Present = true;
                card.Name = name;
                card.CardType = typeA ? "Dravik" : "Quenta";
                GetBoardInfo(h, slot);
            }
        }
        CloseCard(h);
    }
}

std::string UsbCardAccess::OpenProblemsText() const {
    std::string text;
    for (const std::string& p : openProblems_) text += (text.empty() ? "" : "\r\n") + p;
    return text;
}

void UsbCardAccess::FindCards() {
    // Cleared before the search, so that a search finding nothing leaves the link not ready.
    cards_.CurrentCard.Present = false;
    cards_.SelectedCard = -1;
    EnumerateCards();
    if (cards_.CardCount == 0) {
        reports_.Report(Outcome::Failure(MessageKey::NoCards, {}, {}, OpenProblemsText()));
        return;
    }
    for (int slot = 0; slot < static_cast<int>(cards_.UsbCards.size()); ++slot) {
        const UsbCardInfo& card = cards_.UsbCards[static_cast<std::size_t>(slot)];
        if (card.Present) {
            // A copy: a later link failure clears Present here without touching the slot's own
            // entry.
            cards_.CurrentCard = card;
            cards_.CurrentCard.Present = true;
            cards_.SelectedCard = static_cast<int16_t>(slot);
            return;
        }
    }
    // Reached when cards matched by ID but none could be identified.
    reports_.Report(Outcome::Failure(MessageKey::NoValidCards));
}

}  // namespace kyrin
