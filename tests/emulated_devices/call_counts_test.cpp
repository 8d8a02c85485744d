// What one register read costs in kernel calls through the real backends: usbdevfs calls and
// sysfs/udev look-ups over the card, ppdev ioctls against the line changes over the port.
#include <algorithm>

#include "emulated_fixture.h"

namespace kyrin::emulated {
namespace {

// The sysfs, udev and device-directory look-ups in umockdev's path trace of one run.
int64_t DeviceLookups(const std::string& trace) {
    int64_t n = 0;
    for (const std::string& line : Lines(trace))
        if (line.find("testbed wrapped") != std::string::npos &&
            (line.find("(/sys") != std::string::npos || line.find("(/run/udev") != std::string::npos ||
             line.find("(/dev/bus/usb)") != std::string::npos))
            ++n;
    return n;
}

struct Costs {
    std::map<std::string, int64_t> calls;
    int64_t lookups = 0;
};

class CallCounts : public WithEmulatedDevices {
  protected:
    // One run reading XGYRO_OUT `reads` times.
    Costs Read(const std::vector<std::string>& adapter, int reads) {
        std::vector<std::string> args = With(adapter, {"read"});
        for (int i = 0; i < reads; ++i) args.push_back("XGYRO_OUT");
        devices->ResetCalls();
        const RunResult r = Cli(args, "UMOCKDEV_DEBUG=path");
        EXPECT_EQ(r.status, 0) << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
        return {devices->Calls(), DeviceLookups(r.err)};
    }
    // What the reads beyond the first cost, per read.
    static std::map<std::string, double> PerRead(const Costs& one, const Costs& more, int extra) {
        std::map<std::string, double> per;
        for (const auto& [name, n] : more.calls) {
            const auto it = one.calls.find(name);
            const double d = static_cast<double>(n - (it == one.calls.end() ? 0 : it->second)) / extra;
            if (d != 0) per[name] = d;
        }
        per["sysfs/udev look-ups"] = static_cast<double>(more.lookups - one.lookups) / extra;
        return per;
    }
    static std::string Show(const std::map<std::string, double>& per) {
        std::string s;
        for (const auto& [name, n] : per) s += "  " + name + ": " + std::to_string(n) + "\n";
        return s;
    }
};

TEST_F(CallCounts, ARegisterReadOverTheCardIsOneBulkOutAndOneBulkIn) {
    devices->AddCard();
    const Costs one = Read(Adapters[1].real, 1), more = Read(Adapters[1].real, 11);
    const auto per = PerRead(one, more, 10);
    std::cout << "per register read over the card:\n" << Show(per);
    EXPECT_EQ(per.at("SUBMITURB bulk OUT"), 1.0);
    EXPECT_EQ(per.at("SUBMITURB bulk IN"), 1.0);
    EXPECT_EQ(per.at("REAPURBNDELAY"), 2.0);
    EXPECT_EQ(per.at("sysfs/udev look-ups"), 0.0);
}

TEST_F(CallCounts, ARegisterReadOverThePortChangesOnlyLinesThatChange) {
    devices->AddPort();
    const Costs one = Read(Adapters[0].real, 1), more = Read(Adapters[0].real, 11);
    const auto per = PerRead(one, more, 10);
    std::cout << "per register read over the port:\n" << Show(per);
    // Reading XGYRO_OUT clocks out its read frame 0x0400 (four line changes for its one 1 bit, two
    // for each 0 bit, two to select and one to deselect: 37), then the frame that brings the answer
    // (select, the clock falling and rising 16 times, deselect: 35), reading the status line once a bit.
    EXPECT_EQ(per.at("PPWDATA"), 72.0);
    EXPECT_EQ(per.at("PPRSTATUS"), 16.0);
}

}  // namespace
}  // namespace kyrin::emulated
