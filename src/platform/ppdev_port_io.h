#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/outcome.h"
#include "platform/port_io.h"

namespace kyrin {

/// Where the kernel lists parallel ports and where their device files are.
struct PpdevPaths {
    std::filesystem::path procRoot = "/proc/sys/dev/parport";
    std::filesystem::path devRoot = "/dev";
};

/// One claimed parallel-port device. The real one speaks ppdev; tests stand in for it.
class ParportChannel {
  public:
    virtual ~ParportChannel() = default;
    /// Opens and claims `device`; false with `error` set to the reason when it cannot.
    virtual bool Open(const std::filesystem::path& device, std::string& error) = 0;
    virtual void WriteData(uint8_t value) = 0;
    virtual uint8_t ReadStatus() = 0;
    /// Releases and closes; harmless when nothing is open.
    virtual void Close() = 0;
};

/// The number N of the port parportN whose base address (first number of
/// procRoot/parportN/base-addr) equals `base`; nothing when no port has it.
std::optional<int> FindParport(const std::filesystem::path& procRoot, int32_t base);

/// A port address as the settings hold it (16-bit, negative from 0x8000 up) as an I/O address.
constexpr int32_t PortIoAddress(int32_t address) {
    return address < 0 ? address + 0x10000 : address;
}

/// Parallel-port access through Linux ppdev, never with raw port instructions. The port is
/// found by its base address on first use and claimed; data-register writes become
/// PPWDATA, status reads PPRSTATUS, and writes to the status address do nothing. When the
/// port cannot be found or opened, one message names the address and what to check; then
/// nothing is sent and reads give 0 until an access names another address or Reset is called,
/// either of which tries again.
class PpdevPortIo final : public PortIo {
  public:
    explicit PpdevPortIo(OutcomeReporter& reports);
    PpdevPortIo(OutcomeReporter& reports, PpdevPaths paths,
                std::unique_ptr<ParportChannel> channel = nullptr);
    ~PpdevPortIo() override;
    PpdevPortIo(const PpdevPortIo&) = delete;
    PpdevPortIo& operator=(const PpdevPortIo&) = delete;

    void Out(int32_t port, uint8_t value) override;
    uint8_t In(int32_t port) override;
    /// Releases the port; the next access finds and claims it again.
    void Reset() override;

  private:
    enum class Register { Data, Status };
    /// Which register of the bound port `address` is, binding (and opening) anew when it
    /// belongs to no port bound so far; nothing when the port is unusable.
    std::optional<Register> Resolve(int32_t address);
    void Bind(int32_t address);

    OutcomeReporter& reports_;
    PpdevPaths paths_;
    std::unique_ptr<ParportChannel> channel_;
    std::optional<int32_t> base_;
    bool usable_ = false;
};

}  // namespace kyrin
