#include "analysis/noise_analysis.h"

#include <algorithm>

namespace kyrin {

std::string_view ChannelUnit(int16_t row) {
    switch (row) {
        case SUPPLY_OUT:
        case AUX_ADC:
            return "V";
        case XGYRO_OUT:
        case YGYRO_OUT:
        case ZGYRO_OUT:
            return "deg/s";
        case XACCL_OUT:
        case YACCL_OUT:
        case ZACCL_OUT:
            return "g";
        case XMAGN_OUT:
        case YMAGN_OUT:
        case ZMAGN_OUT:
            return "mG";
        case TEMP_OUT:
            return "degC";
        default:
            return "";
    }
}

bool IsGyroscope(int16_t row) {
    return row == XGYRO_OUT || row == YGYRO_OUT || row == ZGYRO_OUT;
}

namespace {

// The seconds between the analysed samples, which are `used` (all samples when empty).
std::optional<double> SeriesPeriod(const DatalogRecord& record, const std::vector<double>* times,
                                   const std::vector<int64_t>& used) {
    const int64_t count = used.empty() ? record.samples : static_cast<int64_t>(used.size());
    if (count < 2) return std::nullopt;
    if (times) {
        const double first = (*times)[static_cast<size_t>(used.empty() ? 0 : used.front())];
        const double last = (*times)[static_cast<size_t>(used.empty() ? record.samples - 1 : used.back())];
        const double period = (last - first) / static_cast<double>(count - 1);
        return period > 0.0 ? std::optional(period) : std::nullopt;
    }
    const double duration = record.DurationSeconds();
    return duration > 0.0 ? std::optional(duration / static_cast<double>(count)) : std::nullopt;
}

ChannelNoise AnalyseChannel(const DatalogRecord& record, const RecordedChannel& c,
                            const std::vector<double>* times) {
    ChannelNoise noise;
    noise.channel = c.channel;
    noise.unit = record.lsb ? "LSB" : std::string(ChannelUnit(c.channel->row));
    noise.fresh = c.freshCount;
    noise.statistics = ComputeStatistics(c.values);

    std::vector<int64_t> used;
    std::vector<float> freshValues;
    std::span<const float> series = c.values;
    if (c.freshCount > 0 && c.freshCount < static_cast<int64_t>(c.values.size())) {
        used.reserve(static_cast<size_t>(c.freshCount));
        freshValues.reserve(static_cast<size_t>(c.freshCount));
        for (size_t i = 0; i < c.values.size(); ++i) {
            if (!c.fresh[i]) continue;
            used.push_back(static_cast<int64_t>(i));
            freshValues.push_back(c.values[i]);
        }
        series = freshValues;
    }
    noise.analysed = static_cast<int64_t>(series.size());
    noise.period = SeriesPeriod(record, times, used);
    if (!noise.period) return noise;

    noise.allan = OverlappingAllanDeviation(series, *noise.period);
    noise.spectrum = WelchSpectrum(series, *noise.period);
    noise.noiseDensity = NoiseDensity(noise.spectrum);
    if (IsGyroscope(c.channel->row) && !record.lsb) {
        constexpr double SqrtSecondsPerSqrtHour = 60.0;
        constexpr double SecondsPerHour = 3600.0;
        if (const std::optional<double> n = WhiteNoiseCoefficient(noise.allan))
            noise.angleRandomWalk = *n * SqrtSecondsPerSqrtHour;
        if (const std::optional<AllanPoint> lowest = CurveMinimum(noise.allan)) {
            noise.biasInstability = lowest->deviation / BiasInstabilityFactor * SecondsPerHour;
            noise.biasInstabilityTau = lowest->tau;
        }
    }
    return noise;
}

}  // namespace

RecordNoise AnalyseRecord(const DatalogRecord& record, const std::vector<double>* sampleTimes) {
    RecordNoise result;
    if (sampleTimes && static_cast<int64_t>(sampleTimes->size()) != record.samples) sampleTimes = nullptr;
    for (const RecordedChannel& c : record.channels)
        result.channels.push_back(AnalyseChannel(record, c, sampleTimes));
    const bool timed = std::any_of(result.channels.begin(), result.channels.end(),
                                   [](const ChannelNoise& n) { return n.period.has_value(); });
    result.periodSource = !timed        ? PeriodSource::None
                          : sampleTimes ? PeriodSource::SampleTimes
                                        : PeriodSource::FileTimes;
    return result;
}

}  // namespace kyrin
