/*
 * Builds the byte packets sent to the card and decodes the bytes that come back. The functions
 * share no state, so each call depends on its arguments alone. Transfer words travel high byte
 * first, whereas pipe numbers, descriptor IDs and packet sizes are little-endian, so the two
 * groups of helpers cannot be swapped.
 */
#include "wire/usb_wire.h"

#include <algorithm>

namespace kyrin {

std::vector<uint8_t> TransferPacket(bool polarity, uint8_t channel, std::span<const int32_t> words) {
    std::vector<uint8_t> packet;
    packet.reserve(2 * words.size() + 3);
    packet.push_back(polarity ? CardCmdTransfer : CardCmdTransferInverted);
    packet.push_back(channel);
    // The count has one byte, so it matches the words that follow for at most 255 of them.
    packet.push_back(static_cast<uint8_t>(words.size()));
    for (int32_t w : words) {
        // The upper 16 bits of a word are dropped: -3 goes out as 0xFF, 0xFD.
        packet.push_back(static_cast<uint8_t>((w >> 8) & 0xFF));
        packet.push_back(static_cast<uint8_t>(w & 0xFF));
    }
    return packet;
}

void ReplyToWords(std::span<const uint8_t> reply, std::span<int32_t> words) {
    const std::size_t n = std::min(reply.size() / 2, words.size());
    // Words come back unsigned, so 0xFF, 0xFD gives 65533. Entries from n on keep their old
    // values.
    for (std::size_t i = 0; i < n; ++i) words[i] = reply[2 * i] * 256 + reply[2 * i + 1];
}

std::vector<uint8_t> StringDescriptorRequest(uint8_t index) {
    return {index, 0, 0, 0, 27};
}

std::string StringDescriptorText(std::span<const uint8_t> received) {
    std::string text;
    if (received.empty() || received[0] < 2) return text;
    const std::size_t end = std::min<std::size_t>(received[0], received.size());
    for (std::size_t p = 2; p < end; p += 2) {
        const uint8_t c = received[p];
        if (c < 0x80) {
            text.push_back(static_cast<char>(c));
        } else {
            // Code points from 0x80 to 0xFF take two UTF-8 bytes: 0xE9 becomes 0xC3, 0xA9.
            text.push_back(static_cast<char>(0xC0 | (c >> 6)));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return text;
}

std::vector<uint8_t> PipeNumberRequest(uint32_t pipe) {
    return {static_cast<uint8_t>(pipe), static_cast<uint8_t>(pipe >> 8), static_cast<uint8_t>(pipe >> 16),
            static_cast<uint8_t>(pipe >> 24)};
}

bool ReadPipeNumber(std::span<const uint8_t> in, uint32_t& pipe) {
    if (in.size() < 4) return false;
    pipe = static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
           static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
    return true;
}

uint16_t ReadLe16(std::span<const uint8_t> bytes, std::size_t offset) {
    if (offset + 2 > bytes.size()) return 0;
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

uint16_t PipeMaxPacketSize(std::span<const uint8_t> table, std::size_t pipe) {
    if (pipe >= PipeInfoEntries) return 0;
    // Pipe 2, for example, is read at offset 16 + 20 * 2 = 56.
    return ReadLe16(table, PipeInfoHeaderSize + PipeInfoEntrySize * pipe);
}

float RevisionFromReply(uint8_t major, uint8_t tenths) {
    return static_cast<float>(static_cast<double>(major) + static_cast<double>(tenths) / 10.0);
}

}  // namespace kyrin
