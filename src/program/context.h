#pragma once

#include <string>

#include "base/outcome.h"
#include "base/settings.h"
#include "link/parallel_spi_link.h"
#include "link/usb_card_access.h"
#include "link/usb_card_state.h"
#include "link/usb_spi_link.h"
#include "platform/clock.h"
#include "platform/delay_service.h"
#include "platform/locale.h"
#include "platform/port_io.h"
#include "registers/register_access.h"
#include "registers/register_table.h"
#include "registers/spi_link.h"
#include "windows_emulation/ezusb_driver.h"
#include "wire/usb_card_ids.h"

namespace kyrin {

/// The operating-system services the core runs on; the entry routine (or a test) owns them.
struct Services {
    Clock& clock;
    DelayService& delay;
    OutcomeReporter& reports;  // the front end's: hears of every failure of the devices
    PortIo& port;
    EzUsbDriver& usbDriver;
    Locale& locale;
};

/// The program-wide single instances, created once by the entry routine and handed by
/// reference to whatever needs them. Tests build a fresh one per test.
class Context {
  public:
    explicit Context(const Services& services, UsbCardIds ids = DefaultUsbCardIds());
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    /// The start-up defaults set before the settings file is read.
    void SetStartupDefaults();

    Services services;

    Settings AppSettings;
    bool KeepSettingsFile = false;  // the settings file exists but could not be read: left as it is at exit
    RegisterTable Table;
    LastReadRecord LastRead;
    ControlShadows Shadows;
    std::string OsName;
    bool GiveIoDone = false;
    bool UsbLoopStop = true;

    UsbCardState Cards;
    UsbLinkState UsbLink;

    ParallelSpiLink Parallel;
    UsbCardAccess CardAccess;
    UsbSpiLink Usb;
    SpiLink Spi;
    RegisterAccess Registers;
};

}  // namespace kyrin
