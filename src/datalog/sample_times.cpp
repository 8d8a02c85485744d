#include "datalog/sample_times.h"

#include <array>
#include <charconv>

namespace kyrin {

std::string SampleTimesFileName(std::string_view dataFileName) {
    const size_t dot = dataFileName.rfind('.');
    const std::string_view base = dot == std::string_view::npos ? dataFileName : dataFileName.substr(0, dot);
    return std::string(base) + ".times.csv";
}

void AppendSampleTime(std::string& text, int64_t number, double seconds) {
    std::array<char, 48> buffer{};
    auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
    *r.ptr++ = ',';
    r = std::to_chars(r.ptr, buffer.data() + buffer.size(), seconds, std::chars_format::fixed, 6);
    text.append(buffer.data(), r.ptr);
    text += "\r\n";
}

std::string SampleTimesText(std::span<const double> stamps) {
    std::string text(SampleTimesHeading);
    text.reserve(text.size() + stamps.size() * 20);
    for (size_t i = 0; i < stamps.size(); ++i)
        AppendSampleTime(text, static_cast<int64_t>(i + 1), stamps[i] - stamps.front());
    return text;
}

}  // namespace kyrin
