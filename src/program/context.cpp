#include "program/context.h"

namespace kyrin {

Context::Context(const Services& s, UsbCardIds ids)
    : services(s), device(s.port, s.usbDriver, s.delay, s.locale, s.reports, ids) {}

void Context::SetStartupDefaults() {
    device.SetStartupDefaults();
    session.GiveIoDone = false;
    session.UsbLoopStop = true;
}

}  // namespace kyrin
