/*
 * Turns captured samples into the text of datalog lines and keeps their time stamps in memory,
 * grouped by the data file each line belongs to. TakeSample handles one line per call and advances
 * the count that picks the group. Finish comes after the run, because the outcome tells it how
 * many data files need a time-stamp file beside them.
 */
#include "cli/every_sample_log.h"

#include <charconv>

#include "base/number_format.h"
#include "datalog/datalog_channels.h"
#include "datalog/sample_times.h"

namespace kyrin::cli {

EverySampleLog::EverySampleLog(CommandRun& run, const DatalogSettings& settings, const DatalogFormat& format)
    : run_(run), settings_(settings), format_(format), capture_(run, {}) {
    // The capture reads the output rows SUPPLY_OUT..AUX_ADC in order: reading k is row k + 1.
    for (const DatalogChannel& c : DatalogChannels)
        if (settings.channels[static_cast<size_t>(c.row)])
            channels_.push_back(static_cast<size_t>(c.row - 1));
}

bool EverySampleLog::TakeSample(std::string& line) {
    const std::optional<CapturedSample> sample = capture_.Next();
    if (!sample) return false;
    // Every file but the last holds samplesPerFile samples.
    const auto file = static_cast<size_t>(taken_++ / settings_.samplesPerFile);
    // With samplesPerFile at 1000, samples 0 to 999 go to group 0 and sample 1000 opens group 1.
    if (stamps_.size() <= file) stamps_.resize(file + 1);
    stamps_[file].push_back(sample->Time);
    const char sep = format_.separator;
    for (size_t k : channels_) {
        const RegisterReading& r = sample->Readings[k];
        line.push_back(r.NewData ? '1' : '0');
        line.push_back(sep);
        if (settings_.lsb) {
            char digits[16];
            const auto end = std::to_chars(digits, digits + sizeof digits, r.Value).ptr;
            line.append(digits, end);
        } else {
            line.append(GeneralDecimalText(r.Scaled, format_.decimalSeparator));
        }
        line.push_back(sep);
    }
    return true;
}

bool EverySampleLog::Finish(const DatalogOutcome& outcome, const std::filesystem::path& directory,
                            DatalogFileStore& files) {
    bool ok = true;
    for (int64_t f = 1; f <= outcome.filesWritten && ok; ++f) {
        const auto index = static_cast<size_t>(f - 1);
        const std::vector<double> none;
        // Files count from 1 and groups from 0; a data file without a group gets the text of an
        // empty list.
        const std::vector<double>& stamps = index < stamps_.size() ? stamps_[index] : none;
        const std::string name = SampleTimesFileName(DatalogFileName(settings_.stem, f, format_));
        std::string reason;
        std::unique_ptr<PendingFile> file = files.Create(directory / name, reason);
        // Commit is reached only after a complete write, and the first failure ends the loop, so
        // later files get no time stamps.
        ok = file && file->Write(SampleTimesText(stamps), reason) && file->Commit(reason);
        if (!ok)
            run_.err << "kyrin-cli: the time stamps could not be written to " << name << ": " << reason
                     << '\n';
    }
    capture_.PrintSummary();
    return ok;
}

}  // namespace kyrin::cli
