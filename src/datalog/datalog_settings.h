#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "datalog/datalog_channels.h"
#include "platform/locale.h"

namespace kyrin {

// The texts the window's boxes start with.
inline constexpr const char* DefaultSamplesPerFileText = "1000";
inline constexpr const char* DefaultSampleDelayText = "0";
inline constexpr const char* DefaultFilesPerSessionText = "1";
inline constexpr const char* DefaultStem = "DATALOG";

inline constexpr int64_t MaxSamplesPerFile = 2147483647;
inline constexpr int64_t MaxFilesPerSession = 2000000000;
inline constexpr float MaxSampleDelayMs = 32000.0f;

// Entry checks, run on every change of their box. Each gives the text the box must be set to,
// or nothing when the text stands: not a number gets the default, a number out of range the
// nearest bound. `decimalSeparator` is the locale's, for telling whether the text is a number.
std::optional<std::string> SampleDelayCorrection(std::string_view text, char decimalSeparator);
std::optional<std::string> SamplesPerFileCorrection(std::string_view text, char decimalSeparator);
std::optional<std::string> FilesPerSessionCorrection(std::string_view text, char decimalSeparator);

/// Field separator and extension of a run's files, and the decimal separator of their values.
struct DatalogFormat {
    char separator = ',';
    std::string extension = ".csv";
    char decimalSeparator = '.';
};

/// From the locale's general number format of 1.2: a comma as its second character gives tab
/// separated ".txt" files, anything else comma separated ".csv" files.
DatalogFormat DatalogFormatFor(Locale& locale);

/// What one run records, taken from the window's entries (or the command line).
struct DatalogSettings {
    std::string stem = DefaultStem;
    int64_t samplesPerFile = 1000;  // N, 1 to 2147483647
    float sampleDelayMs = 0.0f;     // D, the pause after each sample
    int64_t filesPerSession = 1;    // F, 1 to 2000000000
    bool lsb = false;               // register counts instead of physical units
    ChannelSelection channels{};
};

/// A count typed into a box: the leading number of `text`, counted from 1 while it does not
/// exceed it (2.5 gives 2), kept within 1 to `max`.
int64_t CountFromEntry(std::string_view text, int64_t max);
/// The pause typed into the delay box, in milliseconds, kept within 0 to 32000.
float DelayFromEntry(std::string_view text);

/// "<stem>_<file><extension>".
std::string DatalogFileName(std::string_view stem, int64_t file, const DatalogFormat& format);

/// Why a stem cannot be part of a file name here or on other systems (it is empty, or holds a
/// path separator, one of \ : * ? " < > |, or a control character); nothing when it can.
std::optional<std::string> StemProblem(std::string_view stem);
inline bool IsUsableStem(std::string_view stem) {
    return !StemProblem(stem);
}

/// The folder a run writes into: the program's own when it can be written, else the current one.
std::filesystem::path ChooseDatalogDirectory(const std::filesystem::path& programDirectory,
                                             const std::filesystem::path& currentDirectory,
                                             bool programDirectoryWritable);

}  // namespace kyrin
