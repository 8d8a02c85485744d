/*
 * Carries SPI words and settings to the selected USB card as command packets and reads back its
 * replies. Each command opens the card by name, sends, receives if an answer is due, and closes it
 * again, so no handle outlives a call. Transfer is the common path for register reads, writes and
 * bulk exchanges. Card state decides whether anything is sent, and link state holds the channel,
 * the settings and the last answers.
 */
#include "link/usb_spi_link.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "wire/spi_frames.h"
#include "wire/usb_wire.h"

namespace kyrin {

bool UsbSpiLink::Send(UsbHandle handle, std::span<uint8_t> packet) {
    uint32_t length = static_cast<uint32_t>(packet.size());
    // A packet only partly taken by the card is as good as lost.
    return access_.BulkTransfer(handle, CardCommandPipe, packet, length) == IoctlSuccess &&
           length == packet.size();
}

bool UsbSpiLink::Receive(UsbHandle handle, std::span<uint8_t> reply) {
    uint32_t length = static_cast<uint32_t>(reply.size());
    // A short reply would leave words unreceived: treated as a failed read.
    return access_.BulkTransfer(handle, CardReplyPipe, reply, length) == IoctlSuccess &&
           length == reply.size();
}

void UsbSpiLink::Fail(UsbHandle handle, MessageKey failure) {
    reports_.Report(Outcome::Failure(failure));
    access_.CloseCard(handle);
    // Later commands return early until a new card search sets this again.
    cards_.CurrentCard.Present = false;
}

std::optional<std::array<int32_t, 16>> UsbSpiLink::Transfer(std::span<const int32_t> words) {
    if (!cards_.CurrentCard.Present) return std::nullopt;
    // The card takes 16 words at most.
    const auto count = static_cast<uint8_t>(std::min<size_t>(words.size(), MaxTransferWords));
    // The channel is clamped to 1..5 in the shared state itself, so the caller's setting changes
    // too: 9 becomes 5.
    if (link_.UsbChannel == 0) link_.UsbChannel = 1;
    if (link_.UsbChannel > 5) link_.UsbChannel = 5;
    link_.UsbWordCount = count;

    std::vector<uint8_t> packet = TransferPacket(link_.UsbPolarity, link_.UsbChannel, words.first(count));
    const UsbHandle h = access_.OpenCard(cards_.CurrentCard.Name);
    if (!Send(h, packet)) {
        Fail(h, MessageKey::SpiWrite);
        return std::nullopt;
    }
    std::array<uint8_t, 2 * MaxTransferWords> reply{};
    // Each word comes back as two bytes, so 3 words expect exactly 6.
    const std::span<uint8_t> expected = std::span(reply).first(2u * count);
    if (!Receive(h, expected)) {
        Fail(h, MessageKey::SpiRead);
        return std::nullopt;
    }
    std::array<int32_t, 16> answers{};
    ReplyToWords(expected, std::span(answers).first(count));
    // Copied only after a complete reply, so a failed transfer leaves the earlier answers in
    // place.
    std::copy_n(answers.begin(), count, link_.LastReply.begin());
    access_.CloseCard(h);
    return answers;
}

void UsbSpiLink::SendSetting(uint8_t command, uint8_t value, MessageKey failure) {
    const UsbHandle h = access_.OpenCard(cards_.CurrentCard.Name);
    std::array<uint8_t, 2> packet{command, value};
    if (!Send(h, packet)) return Fail(h, failure);
    access_.CloseCard(h);
}

void UsbSpiLink::SetWordDelay(uint8_t& delay) {
    if (!cards_.CurrentCard.Present) return;
    if (delay < 1) delay = 1;
    link_.UsbWordDelay = delay;
    SendSetting(CardCmdSetWordDelay, delay, MessageKey::SpiSetup);
}

void UsbSpiLink::SetStaticBits(uint8_t bits) {
    if (!cards_.CurrentCard.Present) return;
    link_.UsbStaticBits = bits;
    SendSetting(CardCmdSetStaticBits, bits, MessageKey::SpiBits);
}

void UsbSpiLink::ReadSetup() {
    if (!cards_.CurrentCard.Present) return;
    // Reads 0 until the card answers, and stays 0 if the reply fails.
    link_.UsbWordDelay = 0;
    const UsbHandle h = access_.OpenCard(cards_.CurrentCard.Name);
    std::array<uint8_t, 1> packet{CardCmdReadSetup};
    if (!Send(h, packet)) {
        // The reply is still read: the card may have taken the command after all.
        reports_.Report(Outcome::Failure(MessageKey::SpiSetup));
        cards_.CurrentCard.Present = false;
    }
    std::array<uint8_t, 2> reply{};
    if (!Receive(h, reply)) return Fail(h, MessageKey::SpiRead);
    link_.UsbWordDelay = reply[0];
    // Keeps bits 3 to 6 only: a reply of 0xFF is stored as 0x78.
    link_.UsbStaticBits = reply[1] & 0x78;
    access_.CloseCard(h);
}

int32_t UsbSpiLink::ReadWord(int16_t address) {
    const int32_t frame = ReadFrame(address);
    link_.UsbChannel = 1;
    // An answer arrives one word after its frame, so the frame is sent twice and the second word
    // answers the first.
    if (const auto answers = Transfer(std::array<int32_t, 2>{frame, frame})) return (*answers)[1];
    return link_.LastReply[1];  // a link not ready answers with the word it last received there
}

void UsbSpiLink::WriteFramePair(int32_t frame1, int32_t frame2) {
    link_.UsbChannel = 1;
    Transfer(std::array<int32_t, 2>{frame1, frame2});
}

void UsbSpiLink::ExchangeFrames(std::span<const uint16_t> frames, std::span<uint16_t> answers) {
    // Zeroed first, so every early return leaves 0 for what was not received.
    std::ranges::fill(answers, uint16_t{0});
    for (size_t first = 0; first < frames.size(); first += MaxTransferWords) {
        if (!cards_.CurrentCard.Present) return;
        const size_t count = std::min<size_t>(MaxTransferWords, frames.size() - first);
        std::array<int32_t, MaxTransferWords> words{};
        std::copy_n(frames.begin() + static_cast<std::ptrdiff_t>(first), count, words.begin());
        link_.UsbChannel = 1;
        const auto received = Transfer(std::span<const int32_t>(words).first(count));
        if (!received) return;  // what the card last answered is not this transfer's
        // Word j of the transfer answers the frame sent before it.
        for (size_t j = 0; j < count; ++j) {
            // With 20 frames the second transfer starts at frame 16, and its word 0 goes to
            // answers[15]. The very first word answers nothing sent here and is dropped. The last
            // frame's answer is never collected, so answers[19] stays 0 unless the caller appends
            // one more frame.
            const size_t frame = first + j;
            if (frame >= 1 && frame - 1 < answers.size())
                answers[frame - 1] = static_cast<uint16_t>((*received)[j]);
        }
    }
}

}  // namespace kyrin
