/*
 * Keeps registry values in a small text file, so that settings outlast the process. Nothing is
 * cached: Query and Set both read the whole file through Load, and Set then changes the list in
 * memory and writes it all back. Hex and Unhex turn value bytes into text and back, while Storable
 * keeps the separators out of keys and names. Only the path is held between calls.
 */
#include "windows_emulation/registry.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kyrin {
namespace {

struct Line {
    std::string key;
    std::string name;
    RegistryValue value;
};

// A tab would shift the fields of a line and a line break would split it. The type and data need
// no such check, being written as decimal and hex digits.
bool Storable(const std::string& s) {
    return s.find_first_of("\t\r\n") == std::string::npos;
}

// High digit first, so 0x2F becomes "2f". Unhex accepts lower-case letters only, so the two must
// stay in step.
std::string Hex(const std::vector<uint8_t>& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Appends to `out` and may leave part of the bytes there on failure; Load then drops the whole
// line.
bool Unhex(const std::string& s, std::vector<uint8_t>& out) {
    if (s.size() % 2) return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (size_t i = 0; i < s.size(); i += 2) {
        const int hi = nibble(s[i]), lo = nibble(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return true;
}

// Lines that do not parse are dropped: the store only ever holds what Set wrote.
std::vector<Line> Load(const std::filesystem::path& file) {
    std::vector<Line> lines;
    // A file that cannot be opened yields no lines, so a first run sees an empty store.
    std::ifstream in(file);
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream fields(text);
        Line l;
        std::string type, data;
        if (!std::getline(fields, l.key, '\t') || !std::getline(fields, l.name, '\t') ||
            !std::getline(fields, type, '\t'))
            continue;
        // May read nothing: a value without bytes ends after the third tab, and its empty data is
        // still valid.
        std::getline(fields, data);
        char* end = nullptr;
        l.value.Type = static_cast<uint32_t>(std::strtoul(type.c_str(), &end, 10));
        // The end pointer must reach the terminator, so a type such as "4x" is refused rather than
        // read as 4.
        if (type.empty() || *end != '\0' || !Unhex(data, l.value.Data)) continue;
        lines.push_back(std::move(l));
    }
    return lines;
}

}  // namespace

FileRegistry::FileRegistry(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path FileRegistry::DefaultFile() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    // A variable that is set but empty counts as unset.
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home && *home ? home : ".") / ".config";
    }
    return base / "kyrin-eval" / "registry";
}

std::optional<RegistryValue> FileRegistry::Query(const std::string& keyPath, const std::string& valueName) {
    for (auto& l : Load(file_)) {
        if (l.key == keyPath && l.name == valueName) return l.value;
    }
    return std::nullopt;
}

bool FileRegistry::Set(const std::string& keyPath, const std::string& valueName, const RegistryValue& value) {
    if (!Storable(keyPath) || !Storable(valueName)) return false;
    auto lines = Load(file_);
    bool replaced = false;
    // The loop runs on after a match, so duplicate lines for one value all get the new content.
    for (auto& l : lines) {
        if (l.key == keyPath && l.name == valueName) {
            l.value = value;
            replaced = true;
        }
    }
    if (!replaced) lines.push_back({keyPath, valueName, value});
    std::error_code ec;
    // An error here is not checked, since opening the file below fails as well if the directory is
    // missing.
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    // Staying in the same directory keeps the rename within one file system.
    const auto temp = std::filesystem::path(file_).concat(".new");
    {
        std::ofstream out(temp, std::ios::trunc);
        for (const auto& l : lines)
            out << l.key << '\t' << l.name << '\t' << l.value.Type << '\t' << Hex(l.value.Data) << '\n';
        // Fails if any earlier write failed, and returns before the rename, so the old store stays
        // as it was.
        if (!out.flush()) return false;
    }
    std::filesystem::rename(temp, file_, ec);
    return !ec;
}

}  // namespace kyrin
