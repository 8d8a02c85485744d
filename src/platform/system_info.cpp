#include "platform/system_info.h"

#include <sys/utsname.h>

#include <charconv>
#include <system_error>

namespace kyrin {

void ParseKernelRelease(const std::string& release, double& version, int32_t& build) {
    int parts[3] = {0, 0, 0};
    const char* p = release.data();
    const char* end = release.data() + release.size();
    for (int i = 0; i < 3 && p < end; ++i) {
        auto [next, ec] = std::from_chars(p, end, parts[i]);
        if (ec != std::errc()) break;
        p = next;
        if (p == end || *p != '.') break;
        ++p;
    }
    version = parts[0] + (parts[1] < 10 ? parts[1] / 10.0 : parts[1] / 100.0);
    const int64_t b = int64_t{parts[0]} * 10000 + int64_t{parts[1]} * 100 + parts[2];
    build = b > 2000 && b < INT32_MAX ? static_cast<int32_t>(b) : 2222;
}

LinuxSystemInfo::LinuxSystemInfo(std::string argumentText, int32_t majorVersion, std::string title)
    : argumentText_(std::move(argumentText)), majorVersion_(majorVersion), title_(std::move(title)) {
    utsname u{};
    if (uname(&u) == 0) ParseKernelRelease(u.release, version_, build_);
}

std::filesystem::path LinuxSystemInfo::ProgramDirectory() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path(ec);
    return exe.parent_path();
}

}  // namespace kyrin
