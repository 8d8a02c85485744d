#include "configuration/magnetometer_capture.h"

#include <algorithm>

#include "configuration/magnetometer_calibration.h"
#include "configuration/operational_control.h"

namespace kyrin {

namespace {

double SamplePeriod(RegisterAccess& registers) {
    return 1.0 / RateFromWord(registers.ReadRegister(SMPL_PRD).Value);
}

}  // namespace

MagnetometerCapture::MagnetometerCapture(RegisterAccess& registers, const RegisterTable& table, SpiLink& link,
                                         Clock& clock)
    : clock_(clock),
      period_(SamplePeriod(registers)),
      capture_(table, link, clock, MagnetometerOutputRows, period_) {}

bool MagnetometerCapture::Keep(const std::optional<CapturedSample>& sample) {
    if (!sample) return false;
    field_.push_back({sample->Readings[0].Scaled, sample->Readings[1].Scaled, sample->Readings[2].Scaled});
    return true;
}

bool MagnetometerCapture::Poll() {
    return Keep(capture_.Poll());
}

void MagnetometerCapture::Run(double seconds, const std::function<bool()>& stop,
                              const std::function<void(double)>& progress) {
    const double start = clock_.MonotonicSeconds();
    double shown = start;
    // A few quiet periods mean the sensor makes no new samples.
    const double quiet = std::max(1.0, 4.0 * period_);
    const auto stopped = [&] { return stop && stop(); };
    for (double now = start; now - start < seconds && !stopped(); now = clock_.MonotonicSeconds()) {
        if (!Keep(capture_.Next(quiet, stopped))) break;
        if (progress && now - shown >= 0.5) {
            shown = now;
            progress(now - start);
        }
    }
}

}  // namespace kyrin
