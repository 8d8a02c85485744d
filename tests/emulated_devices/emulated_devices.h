#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/clock.h"
#include "sim/simulation.h"

namespace kyrin::emulated {

/// What the emulated card does wrong, the way a real card or its kernel driver does.
enum class CardFault {
    None,
    ClaimBusy,             // another program holds the interface: claiming fails with EBUSY
    KernelDriver,          // a kernel driver is bound to the interface and cannot be detached
    Stall,                 // the reply endpoint stalls (EPIPE) until the program clears the halt
    Timeout,               // the reply never comes: the transfer waits until the program gives up
    ShortReply,            // every reply comes one byte short
    GoneBetweenTransfers,  // the card is unplugged before the next command
    GoneMidTransfer,       // the next command goes out, then the card is unplugged before its reply
};

/// What the emulated parallel port does wrong.
enum class PortFault {
    None,
    ClaimBusy,  // another program has the port: claiming it fails with EBUSY
};

/// A umockdev test bed with the devices the real backends talk to, answered by the simulated
/// sensor: the USB-to-SPI card at /dev/bus/usb/001/002 (its sysfs entry with IDs, descriptors and
/// endpoints; usbdevfs claim, capabilities, control, bulk and reaping on its node) and the
/// parallel port /dev/parport0 (ppdev's claim, data and status ioctls; its base address in
/// /proc/sys/dev/parport/parport0/base-addr).
///
/// Creating it points UMOCKDEV_DIR at the bed, so this process and the programs it starts see
/// the emulated devices once libumockdev-preload is loaded in them (umockdev-wrapper). The ioctls
/// are answered on umockdev's worker thread; the accessors here lock against it.
class EmulatedDevices {
  public:
    explicit EmulatedDevices(Clock& clock, int model = 27125);
    ~EmulatedDevices();
    EmulatedDevices(const EmulatedDevices&) = delete;
    EmulatedDevices& operator=(const EmulatedDevices&) = delete;

    /// The bed's root directory (UMOCKDEV_DIR).
    std::string Root() const;

    /// Plugs the card in; `productId` 0 means the default first product ID.
    void AddCard(uint16_t productId = 0);
    /// Unplugs the card: its sysfs entry goes with a "remove" event, and its node, where still
    /// open, answers ENODEV.
    void UnplugCard();
    /// The card-side faults start after `afterCommands` more commands (bulk OUT transfers)
    /// were answered well; claiming faults at once.
    void SetCardFault(CardFault fault, int afterCommands = 0);

    /// Adds /dev/parport0 at `base`.
    void AddPort(int32_t base = 0x378);
    void SetPortFault(PortFault fault);
    /// The mode and group of a device node of the bed ("/dev/parport0"), as a udev rule sets them.
    void SetNodeMode(const std::string& devNode, unsigned mode, unsigned gid = static_cast<unsigned>(-1));
    /// Lets programs of other users reach the bed (its directories and umockdev's sockets); the
    /// device nodes keep their own modes.
    void OpenToOtherUsers();

    /// Calls answered, by name ("SUBMITURB bulk OUT", "REAPURBNDELAY", "PPWDATA", ...).
    std::map<std::string, int64_t> Calls() const;
    void ResetCalls();

    /// The simulated sensor and adapters behind the emulated devices. Lock while using them
    /// from another thread than umockdev's.
    Simulation& Sim() { return sim_; }
    std::unique_lock<std::mutex> Lock() const { return std::unique_lock(mutex_); }

    struct Card;
    struct Port;

  private:
    friend struct Card;
    friend struct Port;
    void Count(const std::string& call);
    void UnplugCardLocked();

    mutable std::mutex mutex_;
    Simulation sim_;
    struct Bed;
    std::unique_ptr<Bed> bed_;
    std::unique_ptr<Card> card_;
    std::unique_ptr<Port> port_;
    std::map<std::string, int64_t> calls_;
};

/// The path of the umockdev preload library, for the environment of a program started outside
/// umockdev-wrapper.
inline constexpr const char* PreloadLibrary = "libumockdev-preload.so.0";

/// For the entry of a program that makes a bed in its own process: without umockdev's preload
/// library loaded, starts the program again with it (returns only when that fails, saying why).
void StartAgainWithPreload(char** argv);

}  // namespace kyrin::emulated
