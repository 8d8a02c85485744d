#include "platform/ppdev_port_io.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kyrin {

namespace {

class PpdevChannel final : public ParportChannel {
  public:
    ~PpdevChannel() override { Close(); }

    bool Open(const std::filesystem::path& device, std::string& error) override {
        Close();
        const int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            error = std::strerror(errno);
            return false;
        }
        if (::ioctl(fd, PPCLAIM) != 0) {
            error = errno == ENOTTY ? "it is not a parallel-port device" : std::strerror(errno);
            ::close(fd);
            return false;
        }
        fd_ = fd;
        written_.reset();
        return true;
    }

    // The data register holds what was last written while the port is claimed, so writing the
    // same value again changes no line: only changes reach the kernel.
    void WriteData(uint8_t value) override {
        if (fd_ < 0 || written_ == value) return;
        unsigned char v = value;
        if (::ioctl(fd_, PPWDATA, &v) == 0) written_ = value;
    }

    uint8_t ReadStatus() override {
        unsigned char v = 0;
        if (fd_ >= 0 && ::ioctl(fd_, PPRSTATUS, &v) != 0) v = 0;
        return v;
    }

    void Close() override {
        if (fd_ < 0) return;
        ::ioctl(fd_, PPRELEASE);
        ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
    std::optional<uint8_t> written_;
};

std::string Hex(int32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(address));
    return text;
}

// The first number of a base-addr file ("888\t1912"); nothing when it holds none.
std::optional<int32_t> ReadBaseAddress(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return std::nullopt;
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    if (ec != std::errc{} || value < 0 || value > 0xFFFFFFFF) return std::nullopt;
    return static_cast<int32_t>(value);
}

}  // namespace

std::optional<int> FindParport(const std::filesystem::path& procRoot, int32_t base) {
    std::error_code ec;
    std::optional<int> found;
    for (const auto& entry : std::filesystem::directory_iterator(procRoot, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("parport", 0) != 0 || name.size() == 7) continue;
        int n = 0;
        const auto [end, err] = std::from_chars(name.data() + 7, name.data() + name.size(), n);
        if (err != std::errc{} || end != name.data() + name.size()) continue;
        if (ReadBaseAddress(entry.path() / "base-addr") != base) continue;
        if (!found || n < *found) found = n;  // the lowest-numbered port when several claim it
    }
    return found;
}

PpdevPortIo::PpdevPortIo(OutcomeReporter& reports) : PpdevPortIo(reports, PpdevPaths{}) {}

PpdevPortIo::PpdevPortIo(OutcomeReporter& reports, PpdevPaths paths, std::unique_ptr<ParportChannel> channel)
    : reports_(reports),
      paths_(std::move(paths)),
      channel_(channel ? std::move(channel) : std::make_unique<PpdevChannel>()) {}

PpdevPortIo::~PpdevPortIo() {
    channel_->Close();
}

void PpdevPortIo::Bind(int32_t address) {
    channel_->Close();
    usable_ = false;
    std::optional<int> n = FindParport(paths_.procRoot, address);
    int32_t base = address;
    if (!n) {
        // The first access may be to the status register (base + 1).
        n = FindParport(paths_.procRoot, address - 1);
        if (n || (address & 1)) base = address - 1;
    }
    base_ = base;
    if (!n) {
        reports_.Report(
            Outcome::Failure(MessageKey::ParallelPortNotFound, Hex(base), paths_.procRoot.string()));
        return;
    }
    const std::filesystem::path device = paths_.devRoot / ("parport" + std::to_string(*n));
    std::string error;
    if (!channel_->Open(device, error)) {
        reports_.Report(
            Outcome::Failure(MessageKey::ParallelPortUnusable, Hex(base), device.string(), error));
        return;
    }
    usable_ = true;
}

std::optional<PpdevPortIo::Register> PpdevPortIo::Resolve(int32_t port) {
    const int32_t address = PortIoAddress(port);
    if (!base_ || (address != *base_ && address != *base_ + 1)) Bind(address);
    if (!usable_) return std::nullopt;
    return address == *base_ ? Register::Data : Register::Status;
}

void PpdevPortIo::Out(int32_t port, uint8_t value) {
    // A write to the status register changes nothing on the wire.
    if (Resolve(port) == Register::Data) channel_->WriteData(value);
}

uint8_t PpdevPortIo::In(int32_t port) {
    // Only the status register is read by the links; the data register reads as 0.
    return Resolve(port) == Register::Status ? channel_->ReadStatus() : 0;
}

void PpdevPortIo::Reset() {
    channel_->Close();
    base_.reset();
    usable_ = false;
}

}  // namespace kyrin
