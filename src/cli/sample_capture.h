#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "program/sensor_capture.h"

namespace kyrin::cli {

/// --every-sample: the twelve output rows captured sample by sample on the session's link,
/// with the stops kyrin-cli makes.
class SampleCapture {
  public:
    /// Sets the gyroscope scales and reads SMPL_PRD for the sensor's sample period. `stop`, when
    /// given, says that a stop was asked for.
    SampleCapture(CommandRun& run, std::function<bool()> stop);

    /// The next sample. Nothing when the run is to end: the link failed (reported by the core),
    /// a stop was asked for, or no new sample came in time (reported on err).
    std::optional<CapturedSample> Next();
    /// The exit status for how the run ended: 1 after a link failure or a sensor that went
    /// quiet, 128 + the signal's number (130 for Ctrl-C, as the shell gives) after a stop,
    /// otherwise 0.
    int Status() const;
    /// The run summary on err: samples kept, missed, duplicates, mean rate and its spread.
    void PrintSummary() const;

  private:
    CommandRun& run_;
    std::vector<int16_t> rows_;
    std::optional<SensorCapture> capture_;
};

/// Sets --every-sample.
std::optional<std::string> ApplyEverySample(const std::string& value, CliOptions& options);

/// Seconds as text with six decimals and a decimal point: "0.001221".
std::string SecondsText(double seconds);

}  // namespace kyrin::cli
