#include "program/context.h"

namespace kyrin {

Context::Context(const Services& s, UsbCardIds ids)
    : services(s),
      Parallel(AppSettings, s.port, s.delay),
      CardAccess(s.usbDriver, s.reports, s.locale, Cards, UsbLink, ids),
      Usb(CardAccess, Cards, UsbLink, s.reports),
      Spi(AppSettings, Parallel, Usb),
      Registers(Table, LastRead, Shadows, Spi, s.delay) {}

void Context::SetStartupDefaults() {
    GiveIoDone = false;
    UsbLoopStop = true;
    UsbLink.UsbPolarity = true;
    UsbLink.UsbChannel = 1;
    UsbLink.UsbStaticBits = 120;
    UsbLink.UsbWordDelay = 25;
    AppSettings.Factory = 0;
    AppSettings.Interface = 0;
}

}  // namespace kyrin
