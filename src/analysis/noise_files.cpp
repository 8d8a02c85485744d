#include "analysis/noise_files.h"

#include <fstream>

#include "analysis/noise_export.h"
#include "analysis/noise_plots.h"
#include "analysis/svg_plot.h"

namespace kyrin {

bool WriteTextFile(const std::filesystem::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

std::vector<std::filesystem::path> WriteCurveFiles(const std::string& stem, const RecordNoise& noise) {
    std::vector<std::filesystem::path> failed;
    for (const ChannelNoise& c : noise.channels) {
        const std::string channel = stem + "." + ChannelFileName(*c.channel);
        if (!WriteTextFile(channel + ".allan.csv", AllanCurveCsv(c)))
            failed.emplace_back(channel + ".allan.csv");
        if (!WriteTextFile(channel + ".psd.csv", DensityCsv(c))) failed.emplace_back(channel + ".psd.csv");
    }
    return failed;
}

std::vector<std::filesystem::path> WritePlotFiles(const std::string& stem, const std::string& fileName,
                                                  const RecordNoise& noise) {
    std::vector<std::filesystem::path> failed;
    for (const GroupPlots& g : NoisePlots(fileName, noise)) {
        const std::string group = stem + "." + std::string(UnitGroupName(g.group));
        if (!WriteTextFile(group + ".allan.svg", RenderLogLogSvg(g.allan)))
            failed.emplace_back(group + ".allan.svg");
        if (!WriteTextFile(group + ".psd.svg", RenderLogLogSvg(g.density)))
            failed.emplace_back(group + ".psd.svg");
    }
    return failed;
}

}  // namespace kyrin
