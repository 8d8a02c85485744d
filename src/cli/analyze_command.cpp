// kyrin-cli analyze: noise figures and plots of datalog files; needs no sensor.
#include <algorithm>
#include <array>
#include <fstream>
#include <new>

#include "analysis/datalog_reader.h"
#include "analysis/noise_analysis.h"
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

constexpr std::array Options{CommandOption{"--channels", true, ApplyChannels},
                             CommandOption{"--plot", true, ApplyPlot}};

bool WriteText(const fs::path& path, const std::string& text, std::ostream& err) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (out) return true;
    err << "kyrin-cli: cannot write " << path.string() << '\n';
    return false;
}

// The table lines, warnings and plots of one file; ExitFailed when something of it was missing.
int AnalyseOneFile(const std::string& name, const ChannelSelection& wanted, const CliOptions& o,
                   CommandRun& run) {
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
    const RecordNoise noise = AnalyseRecord(*record, times ? &*times : nullptr);
    for (const std::string& warning : noise.warnings)
        run.err << "kyrin-cli: " << name << ": " << warning << '\n';
    if (record->samples == 0) status = ExitFailed;
    for (const ChannelNoise& channel : noise.channels)
        for (const std::string& warning : channel.warnings)
            run.err << "kyrin-cli: " << name << ": " << channel.channel->valueHeading << ": " << warning
                    << '\n';
    for (const ChannelNoise& channel : noise.channels) run.out << NoiseTableRow(name, channel);

    if (o.plotDir && !noise.channels.empty()) {
        const fs::path base = fs::path(*o.plotDir) / file.stem();
        const std::string shown = file.filename().string();
        if (!WriteText(base.string() + ".allan.svg", RenderLogLogSvg(AllanPlot(shown, noise)), run.err) ||
            !WriteText(base.string() + ".psd.svg", RenderLogLogSvg(SpectrumPlot(shown, noise)), run.err))
            status = ExitFailed;
    }
    return status;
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
    if (o.plotDir) {
        std::error_code ec;
        fs::create_directories(*o.plotDir, ec);
        if (ec) {
            run.err << "kyrin-cli: cannot make the plot directory " << *o.plotDir << ": " << ec.message()
                    << '\n';
            return ExitFailed;
        }
    }
    int status = ExitOk;
    run.out << NoiseTableHeading();
    for (const std::string& name : o.arguments) {
        try {
            if (AnalyseOneFile(name, wanted, o, run) != ExitOk) status = ExitFailed;
        } catch (const std::bad_alloc&) {
            run.err << "kyrin-cli: " << name << ": not enough memory to analyse it\n";
            status = ExitFailed;
        }
    }
    run.out.flush();
    if (!run.out) return ExitFailed;
    return status;
}

}  // namespace kyrin::cli
