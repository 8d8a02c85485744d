#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "cli/cli_command.h"
#include "cli/sample_capture.h"
#include "datalog/datalog_file_store.h"
#include "datalog/datalog_run.h"
#include "datalog/datalog_settings.h"

namespace kyrin::cli {

/// log --every-sample: each line of the datalog files is one sample of the sensor, taken once,
/// in the files' own layout; its time stamp goes to a file beside each data file
/// ("DATALOG_1.times.csv").
class EverySampleLog final : public DatalogSampler {
  public:
    EverySampleLog(CommandRun& run, const DatalogSettings& settings, const DatalogFormat& format);

    /// The selected channels of the next sample: new-data flag and value, each followed by the
    /// separator. False when the link failed or the sensor went quiet (said on err).
    bool TakeSample(std::string& line) override;

    /// After the run: writes the time-stamp file of every data file the run wrote, then the run
    /// summary. False when a time-stamp file could not be written (said on err).
    bool Finish(const DatalogOutcome& outcome, const std::filesystem::path& directory,
                DatalogFileStore& files);

  private:
    CommandRun& run_;
    const DatalogSettings& settings_;
    DatalogFormat format_;
    SampleCapture capture_;
    std::vector<size_t> channels_;             // indices into a sample's readings, in box order
    std::vector<std::vector<double>> stamps_;  // per file, in order
    int64_t taken_ = 0;
};

}  // namespace kyrin::cli
