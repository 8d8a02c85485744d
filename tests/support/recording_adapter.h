#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "registers/spi_link.h"

namespace kyrin::test {

/// An SPI adapter that logs the frames it is given and answers reads from a script
/// (0 once the script is used up).
class RecordingAdapter final : public SpiAdapter {
  public:
    int32_t ReadWord(int16_t address) override {
        readAddresses.push_back(address);
        if (replies.empty()) return 0;
        const int32_t r = replies.front();
        replies.pop_front();
        return r;
    }
    void WriteFramePair(int32_t frame1, int32_t frame2) override {
        writtenFrames.push_back(frame1);
        writtenFrames.push_back(frame2);
    }
    /// Logs the frames as one exchange; the answers come from `replies` like reads do.
    void ExchangeFrames(std::span<const uint16_t> frames, std::span<uint16_t> answers) override {
        exchanges.emplace_back(frames.begin(), frames.end());
        for (uint16_t& a : answers) {
            a = replies.empty() ? 0 : static_cast<uint16_t>(replies.front());
            if (!replies.empty()) replies.pop_front();
        }
    }
    bool Silent() const { return readAddresses.empty() && writtenFrames.empty() && exchanges.empty(); }

    std::deque<int32_t> replies;
    std::vector<int16_t> readAddresses;
    std::vector<int32_t> writtenFrames;
    std::vector<std::vector<uint16_t>> exchanges;
};

}  // namespace kyrin::test
