#include "analysis/noise_table.h"

#include <cstdio>

namespace kyrin {

namespace {

std::string Figure(std::optional<double> value) {
    if (!value) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", *value);
    return text;
}

}  // namespace

std::string NoiseTableHeading() {
    return "file\tchannel\tunit\tsamples\tfresh\tanalysed\tmean\tstddev\tmin\tmax\tperiod_s\t"
           "noise_density_per_sqrt_hz\tarw_deg_per_sqrt_h\tbias_instability_deg_per_h\tbias_tau_s\n";
}

std::string NoiseTableRow(const std::string& fileName, const ChannelNoise& n) {
    const SeriesStatistics& s = n.statistics;
    const bool any = s.count > 0;
    std::string row = fileName;
    for (const std::string& field :
         {std::string(n.channel->valueHeading), n.unit, std::to_string(s.count), std::to_string(n.fresh),
          std::to_string(n.analysed), any ? Figure(s.mean) : "-", any ? Figure(s.stddev) : "-",
          any ? Figure(s.min) : "-", any ? Figure(s.max) : "-", Figure(n.period), Figure(n.noiseDensity),
          Figure(n.angleRandomWalk), Figure(n.biasInstability), Figure(n.biasInstabilityTau)}) {
        row += '\t';
        row += field;
    }
    row += '\n';
    return row;
}

}  // namespace kyrin
