#pragma once

#include <memory>

#include "platform/clock.h"
#include "platform/ezusb_driver.h"
#include "platform/message_box.h"
#include "platform/port_io.h"
#include "sim/simulation.h"
#include "wire/usb_card_ids.h"

namespace kyrin {

/// The devices behind the two adapters, chosen in this one place for both programs: the
/// simulated sensor behind both (with our card's own IDs), or this platform's parallel port and
/// card driver (with the configured card IDs). The rest of the program cannot tell them apart.
class Backends {
  public:
    /// `messages` hears of a real port that cannot be opened; `model` is the simulated sensor's.
    Backends(bool simulate, Clock& clock, MessageBoxService& messages, int model = 27125);
    Backends(const Backends&) = delete;
    Backends& operator=(const Backends&) = delete;
    ~Backends();

    PortIo& Port() { return *port_; }
    EzUsbDriver& UsbDriver() { return *usb_; }
    UsbCardIds Ids() const { return ids_; }
    /// The simulated sensor and adapters; null for real devices.
    Simulation* Sim() { return sim_.get(); }

  private:
    std::unique_ptr<Simulation> sim_;
    std::unique_ptr<PortIo> hardwarePort_;
    std::unique_ptr<EzUsbDriver> hardwareUsb_;
    PortIo* port_ = nullptr;
    EzUsbDriver* usb_ = nullptr;
    UsbCardIds ids_;
};

}  // namespace kyrin
