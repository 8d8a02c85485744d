#include "capture/capture_tally.h"

#include <algorithm>
#include <cmath>

namespace kyrin {

namespace {

// How far the grid moves toward each new stamp: slow enough to average out the jitter of the
// stamps, fast enough to follow a sensor clock that is off by a per cent or two.
constexpr double GridFollow = 1.0 / 16.0;

}  // namespace

void CaptureTally::Record(double time, bool fresh) {
    if (counts_.Kept == 0) {
        first_ = time;
    } else if (time > last_) {
        const double rate = 1.0 / (time - last_);
        ++rates_;
        const double delta = rate - rateMean_;
        rateMean_ += delta / static_cast<double>(rates_);
        rateM2_ += delta * (rate - rateMean_);
    }
    ++counts_.Kept;
    last_ = time;
    if (!fresh) {
        ++counts_.Duplicates;
        return;
    }
    if (!haveFresh_ || period_ <= 0.0) {
        haveFresh_ = true;
        grid_ = time;
        return;
    }
    // A stamp on the grid point before (none further) takes back a miss that a late stamp
    // before it counted.
    const double periods = std::max(0.0, std::nearbyint((time - grid_) / period_));
    counts_.Missed = std::max<int64_t>(0, counts_.Missed + static_cast<int64_t>(periods) - 1);
    grid_ += periods * period_;
    grid_ += GridFollow * (time - grid_);
}

CaptureSummary CaptureTally::Summary() const {
    CaptureSummary s = counts_;
    if (s.Kept > 1 && last_ > first_) s.MeanRate = static_cast<double>(s.Kept - 1) / (last_ - first_);
    if (rates_ > 1) s.RateSpread = std::sqrt(rateM2_ / static_cast<double>(rates_ - 1));
    return s;
}

}  // namespace kyrin
