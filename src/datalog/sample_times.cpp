#include "datalog/sample_times.h"

#include <array>
#include <charconv>

namespace kyrin {

std::string SampleTimesFileName(std::string_view dataFileName) {
    const size_t dot = dataFileName.rfind('.');
    const std::string_view base = dot == std::string_view::npos ? dataFileName : dataFileName.substr(0, dot);
    return std::string(base) + ".times.csv";
}

std::string SampleTimesText(std::span<const double> stamps) {
    std::string text = "Sample,Seconds\r\n";
    text.reserve(text.size() + stamps.size() * 20);
    std::array<char, 48> buffer{};
    for (size_t i = 0; i < stamps.size(); ++i) {
        auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), i + 1);
        *r.ptr++ = ',';
        r = std::to_chars(r.ptr, buffer.data() + buffer.size(), stamps[i] - stamps.front(),
                          std::chars_format::fixed, 6);
        text.append(buffer.data(), r.ptr);
        text += "\r\n";
    }
    return text;
}

}  // namespace kyrin
