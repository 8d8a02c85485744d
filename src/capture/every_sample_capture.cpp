#include "capture/every_sample_capture.h"

#include <algorithm>

#include "registers/pipelined_reads.h"

namespace kyrin {

EverySampleCapture::EverySampleCapture(const RegisterTable& table, SpiLink& link, Clock& clock,
                                       std::span<const int16_t> rows, double periodSeconds, Rest rest)
    : table_(table),
      link_(link),
      clock_(clock),
      rows_(rows.begin(), rows.end()),
      assembler_(rows.size()),
      tally_(periodSeconds),
      period_(periodSeconds),
      rest_(std::move(rest)) {}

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
    // When the sensor made this sample: at most a poll before its first fresh read, unless the
    // rest before this poll ended late and the sample was waiting; then as the one before
    // foretold it, within the rest. Anchored so, late wake-ups do not add up.
    const bool firstAfterRest = restedUntil_.has_value();
    if (done) {
        double made = done->Time;
        if (firstAfterRest && anchor_ && done->Time >= start)
            made = std::clamp(*anchor_ + period_, *restedUntil_, done->Time);
        anchor_ = made;
    }
    restedUntil_.reset();
    // The next one comes a period later; the polls take up again a poll and a tenth of a period
    // before that. A sample begun in this poll is finished by the next one, at once.
    restUntil_.reset();
    if (done && !assembler_.Partial()) restUntil_ = *anchor_ + 0.9 * period_ - (end - start);
    return done;
}

std::optional<CapturedSample> EverySampleCapture::Next(double waitSeconds,
                                                       const std::function<bool()>& failed,
                                                       const std::function<bool()>& stop) {
    if (rest_ && restUntil_) {
        const double now = clock_.MonotonicSeconds();
        if (*restUntil_ > now) {
            restedUntil_ = now;  // the last poll ended here
            rest_(*restUntil_ - now);
        }
        restUntil_.reset();
    }
    const double giveUp = clock_.MonotonicSeconds() + waitSeconds;
    while (true) {
        std::optional<CapturedSample> sample = Poll();
        if (failed && failed()) return std::nullopt;
        if (sample) return sample;  // handed out, as it was counted, even when a stop came meanwhile
        if (stop && stop()) return std::nullopt;
        if (clock_.MonotonicSeconds() >= giveUp) return std::nullopt;
    }
}

}  // namespace kyrin
