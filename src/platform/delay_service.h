#pragma once

namespace kyrin {

/// Every wait of the program: a blocking pause of `ms` milliseconds in 10-microsecond steps
/// (0 returns at once). Nothing else runs while it waits.
class DelayService {
  public:
    virtual ~DelayService() = default;
    virtual void DelayMs(float ms) = 0;
};

}  // namespace kyrin
