#pragma once

namespace kyrin {

/// Every wait of the program: a blocking pause of `ms` milliseconds in 10-microsecond steps
/// (0 returns at once). Nothing else runs while it waits.
class DelayService {
  public:
    virtual ~DelayService() = default;
    virtual void DelayMs(float ms) = 0;
    /// The same wait for a caller with nothing to do meanwhile (the readout loop's delay): the
    /// thread may sleep for all but about the last millisecond and wait the rest out precisely,
    /// so the wait ends as DelayMs would and the processor rests. By default it is DelayMs.
    virtual void PauseMs(float ms) { DelayMs(ms); }
};

}  // namespace kyrin
