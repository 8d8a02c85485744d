#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/allan_deviation.h"
#include "analysis/channel_statistics.h"
#include "analysis/datalog_reader.h"
#include "analysis/welch_spectrum.h"

namespace kyrin {

/// The physical unit of a channel's scaled values ("deg/s" for the gyroscopes).
std::string_view ChannelUnit(int16_t row);
bool IsGyroscope(int16_t row);

/// How the samples of a channel are timed.
enum class PeriodSource {
    None,        // the record gives no duration: no noise figures
    FileTimes,   // (End Seconds - Begin Seconds) / samples: software-paced, approximate
    SampleTimes  // the time stamps of a full-rate capture
};

/// What the analysis says about one channel of one record.
struct ChannelNoise {
    const DatalogChannel* channel = nullptr;
    std::string unit;              // "LSB" for a file in register counts
    int64_t fresh = 0;             // samples with the new-data flag set
    SeriesStatistics statistics;   // of every sample
    int64_t analysed = 0;          // the samples the noise figures come from
    std::optional<double> period;  // seconds between those samples
    std::vector<AllanPoint> allan;
    PowerSpectrum spectrum;
    std::optional<double> noiseDensity;        // unit/sqrt(Hz)
    std::optional<double> angleRandomWalk;     // deg/sqrt(h), gyroscopes in physical units only
    std::optional<double> biasInstability;     // deg/h, gyroscopes in physical units only
    std::optional<double> biasInstabilityTau;  // s, where the curve is lowest
};

struct RecordNoise {
    PeriodSource periodSource = PeriodSource::None;
    std::vector<ChannelNoise> channels;
};

/// Analyses every channel of `record`. A channel whose new-data flags mark some samples as
/// repeats (read again before the sensor had a new one) is analysed on its fresh samples only,
/// which are the sensor's own sequence; one without any fresh sample on all its samples.
/// `sampleTimes`, when given and holding one time per sample, times the samples; otherwise the
/// record's duration spread evenly over them does. Throws std::bad_alloc when memory runs out.
RecordNoise AnalyseRecord(const DatalogRecord& record, const std::vector<double>* sampleTimes);

}  // namespace kyrin
