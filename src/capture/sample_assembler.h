#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "registers/pipelined_reads.h"

namespace kyrin {

/// One sample of the sensor, whole: every channel's reading from the same sample.
struct CapturedSample {
    double Time = 0.0;  // monotonic seconds: when the first of its registers was read fresh
    std::vector<RegisterReading> Readings;
};

/// Puts samples together from register reads by their new-data flags. The sensor sets every
/// flag when it makes a sample and clears one when its register is read, so each register of a
/// sample is read fresh exactly once; a sample that arrives in the middle of a poll is finished
/// by the next poll. Exact as long as every register is read at least once per sample period.
class SampleAssembler {
  public:
    explicit SampleAssembler(size_t channels);

    /// Marks the start of a poll (a read of every channel).
    void BeginPoll() { ++poll_; }
    /// Takes one register read (`time`: when it was read), in the order of reading. Returns
    /// the sample this read completes, if any. A stale read (new-data flag clear) is ignored.
    std::optional<CapturedSample> Feed(size_t channel, const RegisterReading& reading, double time);

    /// Samples given up half made: before the others came, a register came fresh again, or the
    /// poll after the next began (the sensor outran the polls).
    int64_t Abandoned() const { return abandoned_; }
    /// A sample has begun (some of its registers came fresh) and is not complete yet.
    bool Partial() const { return count_ > 0; }

  private:
    void Restart();

    CapturedSample partial_;
    int64_t poll_ = 0;
    int64_t startPoll_ = 0;  // the poll in which the sample in hand began
    std::vector<bool> have_;
    size_t count_ = 0;
    int64_t abandoned_ = 0;
};

}  // namespace kyrin
