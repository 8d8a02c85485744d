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

/// Every sample the sensor makes, once, with its time: polls `rows` in pipelined reads as fast
/// as the link allows and keeps what their new-data flags say is new (SampleAssembler).
/// `periodSeconds` is the sensor's sample period, for counting the samples missed.
class EverySampleCapture {
  public:
    EverySampleCapture(const RegisterTable& table, SpiLink& link, Clock& clock, std::span<const int16_t> rows,
                       double periodSeconds);

    /// One poll of all rows: the sample it completes, if any.
    std::optional<CapturedSample> Poll();
    /// Polls until a sample is complete. Gives up (nothing) once `waitSeconds` pass without
    /// one, or as soon as `failed` says the link has failed.
    std::optional<CapturedSample> Next(double waitSeconds, const std::function<bool()>& failed);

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
};

}  // namespace kyrin
