#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "capture/every_sample_capture.h"
#include "configuration/magnetometer_fit.h"
#include "platform/clock.h"
#include "registers/register_access.h"
#include "registers/spi_link.h"

namespace kyrin {

/// The three magnetometer outputs, every sample once (the every-sample capture of XMAGN_OUT to
/// ZMAGN_OUT), collected while the sensor is turned. The sample period is read from SMPL_PRD
/// when the capture is made.
class MagnetometerCapture {
  public:
    MagnetometerCapture(RegisterAccess& registers, const RegisterTable& table, SpiLink& link, Clock& clock);

    /// One poll; true when it completed a sample.
    bool Poll();
    /// Polls until `seconds` have passed since the first poll, or `stop` says to end (a link
    /// failure, a stop press), or no sample came for a few periods. `progress`, when given, is
    /// called about twice a second with the seconds gone.
    void Run(double seconds, const std::function<bool()>& stop,
             const std::function<void(double elapsed)>& progress = {});

    const std::vector<FieldVector>& Field() const { return field_; }
    double PeriodSeconds() const { return period_; }

  private:
    /// Keeps the sample's three readings (in the order of MagnetometerOutputRows), when there is one.
    bool Keep(const std::optional<CapturedSample>& sample);

    Clock& clock_;
    double period_;
    EverySampleCapture capture_;
    std::vector<FieldVector> field_;
};

}  // namespace kyrin
