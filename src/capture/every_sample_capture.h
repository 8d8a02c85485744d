#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "capture/capture_tally.h"
#include "capture/sample_assembler.h"
#include "platform/clock.h"
#include "registers/register_table.h"
#include "registers/spi_link.h"

namespace kyrin {

/// Every sample the sensor makes, once, with its time: polls `rows` in pipelined reads and keeps
/// what their new-data flags say is new (SampleAssembler). `periodSeconds` is the sensor's sample
/// period, for counting the samples missed and for resting between samples: with `rest`, a poll
/// that completed a sample is followed by a rest until shortly before the next one is due, and
/// only then are the polls back to back, as fast as the link allows, until it is in. A rest that
/// ends late costs no sample: the new-data flags wait for the next poll.
class EverySampleCapture {
  public:
    /// Sleeps the calling thread for about `seconds`, on the clock the capture reads.
    using Rest = std::function<void(double seconds)>;

    EverySampleCapture(const RegisterTable& table, SpiLink& link, Clock& clock, std::span<const int16_t> rows,
                       double periodSeconds, Rest rest = {});

    /// One poll of all rows: the sample it completes, if any.
    std::optional<CapturedSample> Poll();
    /// Polls until a sample is complete. Gives up (nothing) once `waitSeconds` pass without
    /// one, as soon as `failed` says the link has failed (a sample of that poll is not handed
    /// out), or, between polls that complete nothing, when `stop` says a stop was asked for.
    std::optional<CapturedSample> Next(double waitSeconds, const std::function<bool()>& failed,
                                       const std::function<bool()>& stop = {});

    CaptureSummary Summary() const { return tally_.Summary(); }
    int64_t Polls() const { return polls_; }

  private:
    const RegisterTable& table_;
    SpiLink& link_;
    Clock& clock_;
    std::vector<int16_t> rows_;
    SampleAssembler assembler_;
    CaptureTally tally_;
    int64_t polls_ = 0;
    double period_;
    Rest rest_;
    std::optional<double> restUntil_;    // set by a poll that completed a sample
    std::optional<double> restedUntil_;  // a rest began here, before the coming poll
    std::optional<double> anchor_;       // when the sensor made the latest sample
};

}  // namespace kyrin
