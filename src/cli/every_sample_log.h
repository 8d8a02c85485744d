#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "cli/cli_command.h"
#include "cli/sample_capture.h"
#include "datalog/datalog_file_store.h"
#include "datalog/datalog_run.h"
#include "datalog/datalog_settings.h"

namespace kyrin::cli {

/// log --every-sample: each line of the datalog files is one sample of the sensor, taken once,
/// in the files' own layout, polling only the selected channels; its time stamp goes to a file
/// beside each data file ("DATALOG_1.times.csv"), written as the samples come and put in place
/// right after its data file.
class EverySampleLog final : public DatalogSampler {
  public:
    EverySampleLog(CommandRun& run, const DatalogSettings& settings, const DatalogFormat& format,
                   std::filesystem::path directory, DatalogFileStore& files);

    /// The selected channels of the next sample: new-data flag and value, each followed by the
    /// separator. False when the link failed or the sensor went quiet (said on err).
    bool TakeSample(std::string& line) override;

    /// Data file `file` is in place: its time stamps follow it.
    void FileWritten(int64_t file);

    /// After the run: the run summary. False when a time-stamp file could not be written (said
    /// on err).
    bool Finish();

  private:
    void StartTimes(int64_t file);
    void TimesFailed(const std::string& reason);

    CommandRun& run_;
    const DatalogSettings& settings_;
    DatalogFormat format_;
    std::filesystem::path directory_;
    DatalogFileStore& files_;
    SampleCapture capture_;
    int64_t taken_ = 0;
    // The time stamps of the file being filled.
    int64_t timesFile_ = 0;
    std::unique_ptr<PendingFile> times_;
    std::string timesText_;  // not yet written to it
    double firstStamp_ = 0.0;
    int64_t stamps_ = 0;
    bool timesOk_ = true;
};

}  // namespace kyrin::cli
