#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kyrin {

// Card command codes (first byte of every packet on pipe 0).
inline constexpr uint8_t CardCmdRevision = 0;
inline constexpr uint8_t CardCmdReadSetup = 1;
inline constexpr uint8_t CardCmdSetWordDelay = 11;
inline constexpr uint8_t CardCmdSetStaticBits = 12;
inline constexpr uint8_t CardCmdTransfer = 13;          // data-input polarity true
inline constexpr uint8_t CardCmdTransferInverted = 14;  // data-input polarity false

inline constexpr int CardCommandPipe = 0;
inline constexpr int CardReplyPipe = 1;
inline constexpr int CardSpeedPipe = 3;
inline constexpr int MaxTransferWords = 16;

// Driver buffer sizes.
inline constexpr std::size_t DeviceDescriptorBufferSize = 147;
inline constexpr std::size_t PipeInfoBufferSize = 356;
inline constexpr std::size_t PipeInfoHeaderSize = 16;
inline constexpr std::size_t PipeInfoEntrySize = 20;
inline constexpr std::size_t PipeInfoEntries = 17;

/// The transfer packet: command (13 or 14 by polarity), channel, count, then each word's high
/// and low byte: 2 * words.size() + 3 bytes.
std::vector<uint8_t> TransferPacket(bool polarity, uint8_t channel, std::span<const int32_t> words);

/// Words from a transfer reply, high byte first: words[i] = reply[2i] * 256 + reply[2i + 1]
/// for as many words as both spans hold.
void ReplyToWords(std::span<const uint8_t> reply, std::span<int32_t> words);

/// The input of a string-descriptor request: index, 0, 0, 0, 27.
std::vector<uint8_t> StringDescriptorRequest(uint8_t index);

/// Text of a string descriptor from the bytes received: the low bytes of the UTF-16 code
/// units at positions 2, 4, ... below both the length byte and the count received, each read
/// as a Latin-1 character and returned as UTF-8. A length byte below 2 gives an empty text.
std::string StringDescriptorText(std::span<const uint8_t> received);

/// The 4-byte little-endian pipe number a bulk-transfer request takes.
std::vector<uint8_t> PipeNumberRequest(uint32_t pipe);
/// The pipe number of a bulk-transfer request; false when `in` is shorter than 4 bytes.
bool ReadPipeNumber(std::span<const uint8_t> in, uint32_t& pipe);

/// Little-endian 16-bit value at `offset`; 0 when it lies outside `bytes`.
uint16_t ReadLe16(std::span<const uint8_t> bytes, std::size_t offset);

/// Vendor and product ID of a device descriptor (bytes 8-9, 10-11); 0 when not received.
inline uint16_t DescriptorVendorId(std::span<const uint8_t> d) {
    return ReadLe16(d, 8);
}
inline uint16_t DescriptorProductId(std::span<const uint8_t> d) {
    return ReadLe16(d, 10);
}

/// Maximum packet size of `pipe` in a pipe table; 0 when the entry lies outside `table`.
uint16_t PipeMaxPacketSize(std::span<const uint8_t> table, std::size_t pipe);

/// Firmware revision from the two reply bytes: major + tenths / 10.
float RevisionFromReply(uint8_t major, uint8_t tenths);

}  // namespace kyrin
