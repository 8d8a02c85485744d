// kyrin-cli doctor against the emulated devices in each state a person with hardware meets.
#include <grp.h>

#include "emulated_fixture.h"

namespace kyrin::emulated {
namespace {

bool Has(const std::string& text, const std::string& line) {
    return text.find(line + "\n") != std::string::npos;
}

class Doctor : public WithEmulatedDevices {
  protected:
    // Runs doctor as a user that is neither root nor in the nodes' groups, as most are.
    RunResult RunDoctor() { return Cli({"doctor"}, OtherUser()); }
    static unsigned LpGroup() {
        const group* g = ::getgrnam("lp");
        return g ? g->gr_gid : 7;
    }
};

TEST_F(Doctor, WithNothingAttachedSaysSoAndFails) {
    const RunResult r = RunDoctor();
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "parallel ports: none")) << r.out;
    EXPECT_TRUE(Has(r.out,
                    "  to do: load the parallel-port modules: sudo modprobe parport_pc ppdev (none shows "
                    "when the PC has no port)"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "USB cards: none with the IDs 04b4:1002 or 04b4:1003")) << r.out;
    EXPECT_TRUE(Has(r.out, "no sensor answers on any adapter")) << r.out;
}

TEST_F(Doctor, APortWithoutPermissionSaysWhichGroupToJoin) {
    devices->AddPort();
    devices->SetNodeMode("/dev/parport0", 0060, LpGroup());
    const RunResult r = RunDoctor();
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "parallel port /dev/parport0, address 378: group lp, mode 0060")) << r.out;
    EXPECT_TRUE(Has(r.out, "  you cannot open it")) << r.out;
    EXPECT_TRUE(Has(r.out, "  to do: join the group lp (sudo adduser $USER lp), then log in again")) << r.out;
}

TEST_F(Doctor, ACardWithoutTheRuleSaysToInstallIt) {
    devices->AddCard();
    devices->SetNodeMode("/dev/bus/usb/001/002", 0444);
    const RunResult r = RunDoctor();
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(
        Has(r.out, "USB card 04b4:1002 (Dravik) on bus 1, /dev/bus/usb/001/002: group root, mode 0444"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "  you cannot open it")) << r.out;
    EXPECT_TRUE(
        r.out.find(
            "  to do: install the udev rule: sudo install -m 644 packaging/udev/60-kyrin-usb-card.rules "
            "/etc/udev/rules.d/") != std::string::npos)
        << r.out;
}

TEST_F(Doctor, WithEverythingWellASensorAnswersOnBothAdapters) {
    devices->AddCard();
    devices->AddPort();
    devices->SetNodeMode("/dev/parport0", 0666);
    devices->SetNodeMode("/dev/bus/usb/001/002", 0666);
    const RunResult r = RunDoctor();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("to do"), std::string::npos) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "  Ezusb-0: the firmware answers, revision 2.1, Telvane USB-SPI Interface"))
        << r.out;
    EXPECT_EQ(Lines(r.out).size(), 7u) << r.out;
    std::size_t answers = 0;
    for (const std::string& line : Lines(r.out)) answers += line == "  a sensor answers: PROD_ID 27125";
    EXPECT_EQ(answers, 2u) << r.out;
    EXPECT_TRUE(Has(r.out, "a sensor answers")) << r.out;
}

}  // namespace
}  // namespace kyrin::emulated
