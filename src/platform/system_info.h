#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace kyrin {

/// What the program asks of the operating system about itself and about the system.
class SystemInfo {
  public:
    virtual ~SystemInfo() = default;
    /// 1 for the family that needs no port-driver set-up; any other value for the guarded family.
    virtual int32_t PlatformId() = 0;
    /// Major and minor version as one number, such as 4.1 or 5.1.
    virtual double VersionNumber() = 0;
    virtual int32_t BuildNumber() = 0;
    /// The folder the program file lives in, without a trailing separator.
    virtual std::filesystem::path ProgramDirectory() = 0;
    virtual std::string Title() = 0;
    virtual int32_t MajorVersion() = 0;
    /// The command-line arguments as one text; empty when there were none.
    virtual std::string ArgumentText() = 0;
};

/// The program's title: window captions and the default message-box title.
inline constexpr const char* ApplicationTitle = "Kyrin Evaluation";

/// Linux: ppdev needs no driver installation and USB is available, so the system reports
/// platform 1 with a build above 2000. Version and build come from the kernel release
/// (build = major * 10000 + minor * 100 + patch); the program directory from /proc/self/exe.
class LinuxSystemInfo final : public SystemInfo {
  public:
    LinuxSystemInfo(std::string argumentText, int32_t majorVersion, std::string title = ApplicationTitle);

    int32_t PlatformId() override { return 1; }
    double VersionNumber() override { return version_; }
    int32_t BuildNumber() override { return build_; }
    std::filesystem::path ProgramDirectory() override;
    std::string Title() override { return title_; }
    int32_t MajorVersion() override { return majorVersion_; }
    std::string ArgumentText() override { return argumentText_; }

  private:
    std::string argumentText_;
    int32_t majorVersion_;
    std::string title_;
    double version_ = 0.0;
    int32_t build_ = 2222;
};

/// Parses a kernel release such as "6.1.0-18-amd64" into version (6.1) and build (60100);
/// the build never falls to 2000 or below.
void ParseKernelRelease(const std::string& release, double& version, int32_t& build);

}  // namespace kyrin
