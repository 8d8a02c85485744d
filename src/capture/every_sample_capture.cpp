#include "capture/every_sample_capture.h"

#include "registers/pipelined_reads.h"

namespace kyrin {

EverySampleCapture::EverySampleCapture(const RegisterTable& table, SpiLink& link, Clock& clock,
                                       std::span<const int16_t> rows, double periodSeconds)
    : table_(table),
      link_(link),
      clock_(clock),
      rows_(rows.begin(), rows.end()),
      assembler_(rows.size()),
      tally_(periodSeconds) {}

std::optional<CapturedSample> EverySampleCapture::Poll() {
    const double start = clock_.MonotonicSeconds();
    const std::vector<RegisterReading> readings = ReadRegisters(table_, link_, rows_);
    const double end = clock_.MonotonicSeconds();
    ++polls_;
    assembler_.BeginPoll();
    // The link says only when the whole burst began and ended; register i was read at the end
    // of frame i of the n + 1, taken as evenly spread over that time.
    const double step = (end - start) / static_cast<double>(readings.size() + 1);
    std::optional<CapturedSample> done;
    for (size_t i = 0; i < readings.size(); ++i) {
        if (auto sample = assembler_.Feed(i, readings[i], start + step * static_cast<double>(i + 1))) {
            tally_.Record(sample->Time, true);
            done = std::move(sample);
        }
    }
    return done;
}

std::optional<CapturedSample> EverySampleCapture::Next(double waitSeconds,
                                                       const std::function<bool()>& failed) {
    const double giveUp = clock_.MonotonicSeconds() + waitSeconds;
    while (true) {
        std::optional<CapturedSample> sample = Poll();
        if (failed && failed()) return std::nullopt;
        if (sample) return sample;
        if (clock_.MonotonicSeconds() >= giveUp) return std::nullopt;
    }
}

}  // namespace kyrin
