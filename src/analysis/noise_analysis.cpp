#include "analysis/noise_analysis.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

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

// The analysed samples of a channel: `count` of them, the first and last at these indices.
struct AnalysedSpan {
    int64_t count = 0;
    int64_t first = 0;
    int64_t last = 0;
};

// The seconds between the analysed samples.
std::optional<double> SeriesPeriod(const DatalogRecord& record, const std::vector<double>* times,
                                   const AnalysedSpan& used) {
    if (used.count < 2) return std::nullopt;
    if (times) {
        const double elapsed =
            (*times)[static_cast<size_t>(used.last)] - (*times)[static_cast<size_t>(used.first)];
        const double period = elapsed / static_cast<double>(used.count - 1);
        return period > 0.0 ? std::optional(period) : std::nullopt;
    }
    const double duration = record.DurationSeconds();
    return duration > 0.0 ? std::optional(duration / static_cast<double>(used.count)) : std::nullopt;
}

ChannelNoise AnalyseChannel(const DatalogRecord& record, const RecordedChannel& c,
                            const std::vector<double>* times) {
    ChannelNoise noise;
    noise.channel = c.channel;
    noise.unit = record.lsb ? "LSB" : std::string(ChannelUnit(c.channel->row));
    noise.fresh = c.freshCount;
    noise.statistics = ComputeStatistics(c.values);

    AnalysedSpan used{static_cast<int64_t>(c.values.size()), 0, static_cast<int64_t>(c.values.size()) - 1};
    std::vector<float> freshValues;
    std::span<const float> series = c.values;
    if (c.freshCount > 0 && c.freshCount < static_cast<int64_t>(c.values.size())) {
        freshValues.reserve(static_cast<size_t>(c.freshCount));
        used.first = -1;
        for (size_t i = 0; i < c.values.size(); ++i) {
            if (!c.fresh[i]) continue;
            if (used.first < 0) used.first = static_cast<int64_t>(i);
            used.last = static_cast<int64_t>(i);
            freshValues.push_back(c.values[i]);
        }
        used.count = c.freshCount;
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
    // The channels are independent: a few at a time on their own threads. Few, because each may
    // hold a copy of its fresh samples.
    result.channels.resize(record.channels.size());
    std::atomic<size_t> next{0};
    std::mutex failureMutex;
    std::exception_ptr failure;  // the first channel that could not be analysed (out of memory)
    const auto work = [&] {
        for (size_t i; (i = next++) < record.channels.size();) {
            try {
                result.channels[i] = AnalyseChannel(record, record.channels[i], sampleTimes);
            } catch (...) {
                const std::lock_guard lock(failureMutex);
                if (!failure) failure = std::current_exception();
            }
        }
    };
    const size_t workers =
        std::min<size_t>({record.channels.size(), std::max(1u, std::thread::hardware_concurrency()), 4});
    std::vector<std::thread> threads;
    try {
        for (size_t t = 1; t < workers; ++t) threads.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads to be had: those started and this one share the work.
    }
    work();
    for (std::thread& t : threads) t.join();
    if (failure) std::rethrow_exception(failure);
    const bool timed = std::any_of(result.channels.begin(), result.channels.end(),
                                   [](const ChannelNoise& n) { return n.period.has_value(); });
    result.periodSource = !timed        ? PeriodSource::None
                          : sampleTimes ? PeriodSource::SampleTimes
                                        : PeriodSource::FileTimes;
    return result;
}

}  // namespace kyrin
