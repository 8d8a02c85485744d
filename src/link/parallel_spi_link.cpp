/*
 * Exchanges 16-bit SPI frames with the sensor by setting and reading parallel port lines one bit
 * at a time, highest bit first. An answer arrives in the frame after its request, so ReadWord
 * sends a frame and then clocks 16 more bits in. ExchangeFrames overlaps the two, sending the next
 * request while the last answer comes in.
 */
#include "link/parallel_spi_link.h"

#include <algorithm>

#include "wire/parallel_wire.h"
#include "wire/spi_frames.h"

namespace kyrin {

void ParallelSpiLink::WriteWord(int32_t word) {
    if (!Active()) return;
    const int32_t data = settings_.PortAddress;
    for (uint8_t value : WriteWordSequence(word)) port_.Out(data, value);
    delay_.DelayMs(0.1f);
}

int32_t ParallelSpiLink::ReadWord(int16_t address) {
    if (!Active()) return 0;
    WriteWord(ReadFrame(address));
    const int32_t data = settings_.PortAddress;
    const int32_t status = data + 1;
    port_.Out(data, PortDataLow);
    port_.Out(data, PortSelected);
    int32_t result = 0;
    for (int n = 15; n >= 0; --n) {
        port_.Out(data, PortClockLow);  // the sensor puts bit n on its output
        // The line is inverted, so a low status bit means 1. Summing into 32 bits keeps the result
        // within 0 to 65535, never negative.
        if ((port_.In(status) & StatusSensorData) == 0) result += 1 << n;
        port_.Out(data, PortSelected);
    }
    port_.Out(data, PortRest);
    delay_.DelayMs(0.1f);
    return result;
}

uint16_t ParallelSpiLink::ExchangeWord(uint16_t word) {
    const int32_t data = settings_.PortAddress;
    const int32_t status = data + 1;
    port_.Out(data, PortDataLow);
    port_.Out(data, PortSelected);
    uint16_t result = 0;
    for (int n = 15; n >= 0; --n) {
        const bool one = (word >> n) & 1;
        port_.Out(data, PortClockLow);  // the sensor puts bit n on its output
        // The data line is set while the clock is low and held through the rising edge below;
        // dropping it together with the clock change could lose the bit.
        if (one) port_.Out(data, PortClockLowOne);
        if ((port_.In(status) & StatusSensorData) == 0) result = static_cast<uint16_t>(result | 1u << n);
        if (one) port_.Out(data, PortClockHighOne);  // the sensor takes the bit on this rising edge
        port_.Out(data, PortSelected);
    }
    port_.Out(data, PortRest);
    delay_.DelayMs(0.1f);
    return result;
}

void ParallelSpiLink::ExchangeFrames(std::span<const uint16_t> frames, std::span<uint16_t> answers) {
    // Cleared before the check, so an inactive link or an answer without a frame reads as 0.
    std::ranges::fill(answers, uint16_t{0});
    if (!Active() || frames.empty()) return;
    WriteWord(frames[0]);
    // N frames yield N - 1 answers: the last frame only fetches the answer to the one before it,
    // and its own is not collected. Answers beyond the span's size are dropped.
    for (size_t i = 1; i < frames.size(); ++i) {
        const uint16_t answer = ExchangeWord(frames[i]);
        if (i - 1 < answers.size()) answers[i - 1] = answer;
    }
}

void ParallelSpiLink::WriteFramePair(int32_t frame1, int32_t frame2) {
    if (!Active()) return;
    WriteWord(frame1);
    WriteWord(frame2);
}

void ParallelSpiLink::Idle() {
    if (!Active()) return;
    port_.Out(settings_.PortAddress + 1, StatusSensorData);
    delay_.DelayMs(0.1f);
    port_.Out(settings_.PortAddress, PortRest);
}

}  // namespace kyrin
