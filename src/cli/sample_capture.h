#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture_tally.h"
#include "cli/cli_command.h"
#include "datalog/datalog_channels.h"
#include "program/sensor_capture.h"

namespace kyrin::cli {

/// --every-sample: output rows captured sample by sample on the session's link, with the stops
/// kyrin-cli makes. The capture runs on a thread of its own that does nothing but poll and hand
/// the samples over through a bounded queue made once, so that whatever the command does with
/// them (files, a slow pipe) never holds up the polls; between samples it sleeps.
class SampleCapture {
  public:
    /// Sets the gyroscope scales, reads SMPL_PRD for the sensor's sample period and starts
    /// capturing `rows` (in the order given; a sample's readings follow it). `stop`, when given,
    /// says that a stop was asked for.
    SampleCapture(CommandRun& run, std::span<const int16_t> rows, std::function<bool()> stop);
    ~SampleCapture();
    SampleCapture(const SampleCapture&) = delete;
    SampleCapture& operator=(const SampleCapture&) = delete;

    /// The next sample. Nothing when the run is to end: the link failed (reported by the core),
    /// a stop was asked for, or no new sample came in time (reported on err).
    std::optional<CapturedSample> Next();
    /// The exit status for how the run ended: 1 after a link failure or a sensor that went
    /// quiet, 128 + the signal's number (130 for Ctrl-C, as the shell gives) after a stop,
    /// otherwise 0.
    int Status() const;
    /// Ends the capture, then the run summary on err: of the samples handed out, how many,
    /// missed, duplicates, mean rate and its spread.
    void PrintSummary();

    /// Samples the queue holds: time enough for a stall of the command of this many periods.
    static constexpr size_t QueueLength = size_t{1} << 15;

  private:
    void Capture();
    void EndCapture();
    bool Stopped() const;

    CommandRun& run_;
    std::vector<int16_t> rows_;
    std::function<bool()> stop_;
    bool stopped_ = false;
    std::optional<SensorCapture> capture_;
    CaptureTally handedOut_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<CapturedSample> queue_;  // a ring: `count_` samples from `head_`
    size_t head_ = 0, count_ = 0;
    bool captureEnded_ = false;
    std::atomic<bool> ending_ = false;
    std::thread thread_;
};

/// Sets --every-sample.
std::optional<std::string> ApplyEverySample(const std::string& value, CliOptions& options);
/// Sets --channels of log and stream: labels ("X Gyro") or constant names, comma-separated, or all.
std::optional<std::string> ApplyChannelList(const std::string& value, CliOptions& options);
/// The output rows of a selection, in box order.
std::vector<int16_t> ChannelRows(const ChannelSelection& channels);
/// The rows stream reads: those of --channels, all twelve without it.
std::vector<int16_t> StreamRows(const CliOptions& options);

/// Seconds as text with six decimals and a decimal point: "0.001221".
std::string SecondsText(double seconds);

}  // namespace kyrin::cli
