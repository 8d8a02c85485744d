// kyrin-cli analyze: noise figures and plots of datalog files; needs no sensor.
#include <algorithm>
#include <array>
#include <fstream>
#include <new>

#include "analysis/datalog_reader.h"
#include "analysis/noise_analysis.h"
#include "analysis/noise_export.h"
#include "analysis/noise_plots.h"
#include "analysis/noise_table.h"
#include "cli/commands.h"
#include "datalog/channel_names.h"

namespace kyrin::cli {

namespace {

namespace fs = std::filesystem;

std::optional<std::string> ApplyChannels(const std::string& text, CliOptions& o) {
    std::string_view unknown;
    if (!ChannelsNamed(text, unknown))
        return "--channels: unknown channel \"" + std::string(unknown) +
               "\"; give labels (\"X Gyro\"), constant names (XGYRO_OUT) or column headings, "
               "comma-separated, or all";
    o.channels = text;
    return std::nullopt;
}

std::optional<std::string> ApplyPlot(const std::string& text, CliOptions& o) {
    if (text.empty()) return "--plot needs a directory";
    o.plotDir = text;
    return std::nullopt;
}

std::optional<std::string> ApplyCsv(const std::string& text, CliOptions& o) {
    if (text.empty()) return "--csv needs a directory";
    o.csvDir = text;
    return std::nullopt;
}

std::optional<std::string> ApplyKalibr(const std::string& text, CliOptions& o) {
    if (text.empty()) return "--kalibr needs a file name";
    o.kalibrFile = text;
    return std::nullopt;
}

std::optional<std::string> ApplyJson(const std::string&, CliOptions& o) {
    o.json = true;
    return std::nullopt;
}

constexpr std::array Options{CommandOption{"--channels", true, ApplyChannels},
                             CommandOption{"--plot", true, ApplyPlot}, CommandOption{"--csv", true, ApplyCsv},
                             CommandOption{"--kalibr", true, ApplyKalibr},
                             CommandOption{"--json", false, ApplyJson}};

bool WriteText(const fs::path& path, const std::string& text, std::ostream& err) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (out) return true;
    err << "kyrin-cli: cannot write " << path.string() << '\n';
    return false;
}

// The curves of each channel as numbers: NAME.CHANNEL.allan.csv and NAME.CHANNEL.psd.csv.
bool WriteCurves(const fs::path& base, const RecordNoise& noise, std::ostream& err) {
    bool ok = true;
    for (const ChannelNoise& c : noise.channels) {
        const std::string stem = base.string() + "." + ChannelFileName(*c.channel);
        ok = WriteText(stem + ".allan.csv", AllanCurveCsv(c), err) && ok;
        ok = WriteText(stem + ".psd.csv", DensityCsv(c), err) && ok;
    }
    return ok;
}

bool WritePlots(const fs::path& base, const std::string& shown, const RecordNoise& noise, std::ostream& err) {
    bool ok = true;
    for (const GroupPlots& g : NoisePlots(shown, noise)) {
        const std::string stem = base.string() + "." + std::string(UnitGroupName(g.group));
        ok = WriteText(stem + ".allan.svg", RenderLogLogSvg(g.allan), err) && ok;
        ok = WriteText(stem + ".psd.svg", RenderLogLogSvg(g.density), err) && ok;
    }
    return ok;
}

// The table lines, warnings, curves and plots of one file, its analysis added to `analysed`;
// ExitFailed when something of it was missing.
int AnalyseOneFile(const std::string& name, const ChannelSelection& wanted, const CliOptions& o,
                   CommandRun& run, std::vector<FileNoise>& analysed) {
    const fs::path file(name);
    std::string error;
    const std::optional<DatalogRecord> record = ReadDatalogFile(file, wanted, error);
    if (!record) {
        run.err << "kyrin-cli: " << error << '\n';
        return ExitFailed;
    }
    int status = ExitOk;
    for (const DatalogChannel& c : DatalogChannels) {
        if (!wanted[static_cast<size_t>(c.row)]) continue;
        const bool present = std::any_of(record->channels.begin(), record->channels.end(),
                                         [&](const RecordedChannel& r) { return r.channel == &c; });
        if (!present) {
            run.err << "kyrin-cli: " << name << " has no " << c.valueHeading << " column\n";
            status = ExitFailed;
        }
    }
    std::string timesProblem;
    const std::optional<std::vector<double>> times = ReadSampleTimesFor(file, *record, timesProblem);
    if (!timesProblem.empty()) run.err << "kyrin-cli: " << timesProblem << '\n';
    RecordNoise noise = AnalyseRecord(*record, times ? &*times : nullptr);
    for (const std::string& warning : noise.warnings)
        run.err << "kyrin-cli: " << name << ": " << warning << '\n';
    if (record->samples == 0) status = ExitFailed;
    for (const ChannelNoise& channel : noise.channels)
        for (const std::string& warning : channel.warnings)
            run.err << "kyrin-cli: " << name << ": " << channel.channel->valueHeading << ": " << warning
                    << '\n';
    if (!o.json)
        for (const ChannelNoise& channel : noise.channels) run.out << NoiseTableRow(name, channel);

    const std::string shown = file.filename().string();
    if (o.csvDir && !WriteCurves(fs::path(*o.csvDir) / file.stem(), noise, run.err)) status = ExitFailed;
    if (o.plotDir && !noise.channels.empty() &&
        !WritePlots(fs::path(*o.plotDir) / file.stem(), shown, noise, run.err))
        status = ExitFailed;
    if (o.json || o.kalibrFile) analysed.push_back({name, std::move(noise)});
    return status;
}

bool MakeDirectory(const std::optional<std::string>& dir, const char* what, std::ostream& err) {
    if (!dir) return true;
    std::error_code ec;
    fs::create_directories(*dir, ec);
    if (!ec) return true;
    err << "kyrin-cli: cannot make the " << what << " directory " << *dir << ": " << ec.message() << '\n';
    return false;
}

}  // namespace

std::span<const CommandOption> AnalyzeOptions() {
    return Options;
}

std::optional<std::string> AnalyzeArguments(const CliOptions& o) {
    if (o.arguments.empty()) return "analyze needs at least one datalog file";
    return std::nullopt;
}

int RunAnalyze(CommandRun& run) {
    const CliOptions& o = run.options;
    ChannelSelection wanted{};
    std::string_view unknown;
    if (o.channels) wanted = *ChannelsNamed(*o.channels, unknown);  // checked when parsed
    if (!MakeDirectory(o.plotDir, "plot", run.err) || !MakeDirectory(o.csvDir, "CSV", run.err))
        return ExitFailed;
    int status = ExitOk;
    if (!o.json) run.out << NoiseTableHeading();
    std::vector<FileNoise> analysed;
    for (const std::string& name : o.arguments) {
        try {
            if (AnalyseOneFile(name, wanted, o, run, analysed) != ExitOk) status = ExitFailed;
        } catch (const std::bad_alloc&) {
            run.err << "kyrin-cli: " << name << ": not enough memory to analyse it\n";
            status = ExitFailed;
        }
    }
    if (o.json) run.out << NoiseJson(analysed);
    if (o.kalibrFile) {
        std::string error;
        const std::optional<std::string> yaml = ImuNoiseYaml(analysed, error);
        if (!yaml) {
            run.err << "kyrin-cli: --kalibr: " << error << "; " << *o.kalibrFile << " is not written\n";
            status = ExitFailed;
        } else if (!WriteText(*o.kalibrFile, *yaml, run.err)) {
            status = ExitFailed;
        }
    }
    run.out.flush();
    if (!run.out) return ExitFailed;
    return status;
}

}  // namespace kyrin::cli
