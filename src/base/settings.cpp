#include "base/settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "base/number_format.h"

namespace kyrin {
namespace {

// The written file is about 80 bytes. Longer lines are not of the written form and are
// skipped; beyond the first MiB a file is not read at all, so a huge file cannot stall start-up.
constexpr size_t MaxLineLength = 1024;
constexpr size_t MaxBytesRead = size_t{1} << 20;

struct Field {
    std::string_view key;
    int16_t Settings::*member;
};

constexpr Field Fields[] = {
    {"Interface", &Settings::Interface},
    {"Port Address", &Settings::PortAddress},
    {"Factory", &Settings::Factory},
    {"Device", &Settings::Device},
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// A decimal number, surrounding blanks ignored, rounded half to even; nothing when the text is
// not a plain number or its rounded value does not fit 16 bits.
std::optional<int16_t> ParseValue(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    double value = 0.0;
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    const double rounded = RoundHalfEven(value);
    if (rounded < -32768.0 || rounded > 32767.0) return std::nullopt;
    return static_cast<int16_t>(rounded);
}

// One line of the form "<key> = <value>": the key is cut one character before the first "=",
// the value one character after it, by position; the key is compared in full, case and all.
void ApplyLine(Settings& settings, std::string_view line) {
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals < 2 || equals + 2 > line.size()) return;
    const std::string_view key = line.substr(0, equals - 1);
    for (const Field& field : Fields) {
        if (key != field.key) continue;
        if (const auto value = ParseValue(line.substr(equals + 2))) settings.*field.member = *value;
        return;
    }
}

std::string SettingsText(const Settings& settings) {
    std::string text;
    for (const Field& field : Fields) {
        const int value = settings.*field.member;
        text.append(field.key);
        text.append(" = ");
        // As numbers are printed into text files: a blank or "-", the digits, a trailing blank.
        text.push_back(value < 0 ? '-' : ' ');
        text.append(std::to_string(value < 0 ? -value : value));
        text.append(" \r\n");
    }
    return text;
}

// Creates a new file beside `path` that did not exist before, so two writers never share one.
std::FILE* CreateTemporaryBeside(const std::filesystem::path& path, std::filesystem::path& temporary) {
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary = path;
        temporary += ".tmp" + std::to_string(random() % 1000000);
        if (std::FILE* file = std::fopen(temporary.string().c_str(), "wbx")) return file;
        if (!std::filesystem::exists(temporary)) return nullptr;  // not a name clash: give up
    }
    return nullptr;
}

}  // namespace

void ReadSettings(Settings& settings, const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return;
    std::ifstream file(path, std::ios::binary);
    if (!file) return;
    const auto size = std::filesystem::file_size(path, ec);
    std::string content(ec ? MaxBytesRead : std::min<size_t>(size, MaxBytesRead), '\0');
    file.read(content.data(), static_cast<std::streamsize>(content.size()));
    content.resize(static_cast<size_t>(file.gcount()));

    // A line ends at CR LF, a lone CR or a lone LF; the last one may have no end at all.
    const std::string_view text(content);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        if (end - start <= MaxLineLength) ApplyLine(settings, text.substr(start, end - start));
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
}

bool WriteSettings(const Settings& settings, const std::filesystem::path& path) {
    const std::string text = SettingsText(settings);
    std::filesystem::path temporary;
    std::FILE* file = CreateTemporaryBeside(path, temporary);
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = std::fclose(file) == 0;
    std::error_code ec;
    if (written && closed) {
        // The rename replaces the old file in one step: readers see the old or the new one whole.
        std::filesystem::rename(temporary, path, ec);
        if (!ec) return true;
    }
    std::filesystem::remove(temporary, ec);
    return false;
}

}  // namespace kyrin
