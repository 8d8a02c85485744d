#include "platform/ppdev_port_io.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <vector>

#include "support/recording_messages.h"

namespace kyrin {
namespace {

namespace fs = std::filesystem;

// A fresh /proc-like and /dev-like tree per test.
class FakeParportTree {
  public:
    FakeParportTree() {
        std::string pattern = (fs::temp_directory_path() / "kyrin-ppdev-XXXXXX").string();
        root = mkdtemp(pattern.data());
        fs::create_directories(root / "proc");
        fs::create_directories(root / "dev");
    }
    ~FakeParportTree() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void AddPort(int n, const std::string& baseAddr, bool deviceFile = true) {
        const fs::path dir = root / "proc" / ("parport" + std::to_string(n));
        fs::create_directories(dir);
        std::ofstream(dir / "base-addr") << baseAddr;
        if (deviceFile) std::ofstream(root / "dev" / ("parport" + std::to_string(n))) << "";
    }
    PpdevPaths Paths() const { return {root / "proc", root / "dev"}; }
    fs::path root;
};

// Stands in for the claimed device; records what reaches the wire.
class FakeChannel final : public ParportChannel {
  public:
    struct Log {
        std::vector<std::string> opened;
        std::vector<uint8_t> written;
        int statusReads = 0;
        int closes = 0;
    };
    explicit FakeChannel(Log& log) : log_(log) {}
    bool Open(const fs::path& device, std::string&) override {
        log_.opened.push_back(device.filename().string());
        return true;
    }
    void WriteData(uint8_t v) override { log_.written.push_back(v); }
    uint8_t ReadStatus() override {
        ++log_.statusReads;
        return 0x5A;
    }
    void Close() override { ++log_.closes; }

  private:
    Log& log_;
};

TEST(PpdevPortIo, FindsThePortByTheFirstNumberOfItsBaseAddress) {
    FakeParportTree tree;
    tree.AddPort(0, "888\t1912\n");
    tree.AddPort(1, "632 1656");
    tree.AddPort(2, "junk");
    fs::create_directories(tree.root / "proc" / "parportx");
    EXPECT_EQ(FindParport(tree.Paths().procRoot, 0x378), 0);
    EXPECT_EQ(FindParport(tree.Paths().procRoot, 0x278), 1);
    EXPECT_EQ(FindParport(tree.Paths().procRoot, 1912), std::nullopt);  // only the first number counts
    EXPECT_EQ(FindParport(tree.root / "missing", 0x378), std::nullopt);
    EXPECT_EQ(PortIoAddress(-12288), 0xD000);
    EXPECT_EQ(PortIoAddress(0x378), 0x378);
}

TEST(PpdevPortIo, DataWritesAndStatusReadsReachTheClaimedPort) {
    FakeParportTree tree;
    tree.AddPort(0, "888\t1912");
    tree.AddPort(3, "53248\t0");  // 0xD000, stored negative in the settings
    test::RecordingMessages messages;
    FakeChannel::Log log;
    PpdevPortIo io(messages, tree.Paths(), std::make_unique<FakeChannel>(log));

    io.Out(0x379, 0x40);  // Idle starts at the status address: bound, but nothing sent
    io.Out(0x378, 0);
    io.Out(0x378, 5);
    EXPECT_EQ(io.In(0x379), 0x5A);
    EXPECT_EQ(log.opened, std::vector<std::string>{"parport0"});
    EXPECT_EQ(log.written, (std::vector<uint8_t>{0, 5}));
    EXPECT_EQ(log.statusReads, 1);

    io.Out(-12288, 7);  // another address: the old port is let go, the new one claimed
    EXPECT_EQ(log.opened, (std::vector<std::string>{"parport0", "parport3"}));
    EXPECT_EQ(log.written.back(), 7);
    EXPECT_TRUE(messages.shown.empty());
}

TEST(PpdevPortIo, AnUnusablePortGivesOneMessageThenSilenceUntilTheAddressChanges) {
    struct Case {
        const char* name;
        bool listed;         // the kernel lists a port at 0x378
        bool deviceFile;     // its device file exists (a plain file: it opens, claiming fails)
        int32_t base;        // the address used
        const char* expect;  // part of the message
    };
    for (const Case c :
         {Case{"no port at the address", true, true, 0x278, "No parallel port was found at address 0x0278"},
          Case{"no device file", true, false, 0x378, "cannot be used"},
          Case{"not a port device", true, true, 0x378, "lp group"},
          Case{"no ports at all", false, false, 0x378, "No parallel port was found"}}) {
        SCOPED_TRACE(c.name);
        FakeParportTree tree;
        if (c.listed) tree.AddPort(0, "888\t1912", c.deviceFile);
        test::RecordingMessages messages;
        PpdevPortIo io(messages, tree.Paths());

        io.Out(c.base + 1, 0x40);
        io.Out(c.base, 0);
        EXPECT_EQ(io.In(c.base + 1), 0);
        io.Out(c.base, 5);
        ASSERT_EQ(messages.shown.size(), 1u);
        const std::string& text = messages.shown[0].text;
        EXPECT_NE(text.find(c.expect), std::string::npos) << text;
        EXPECT_NE(text.find(c.base == 0x378 ? "0x0378" : "0x0278"), std::string::npos) << text;
        if (c.listed && c.base == 0x378) {
            EXPECT_NE(text.find("/parport0"), std::string::npos) << text;
        }
        EXPECT_EQ(messages.shown[0].icon, MessageIcon::Exclamation);

        io.Out(0x3BC, 0);  // another address tries again (and fails again here)
        ASSERT_EQ(messages.shown.size(), 2u);
        EXPECT_NE(messages.shown[1].text.find("0x03BC"), std::string::npos);
    }
}

TEST(PpdevPortIo, RealDeviceLayerRefusesAFileThatIsNoPort) {
    FakeParportTree tree;
    tree.AddPort(0, "888");
    test::RecordingMessages messages;
    PpdevPortIo io(messages, tree.Paths());
    io.Out(0x378, 5);
    EXPECT_EQ(io.In(0x379), 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("not a parallel-port device"), std::string::npos);
    // The file is left as it was: nothing was written into it.
    EXPECT_EQ(fs::file_size(tree.root / "dev" / "parport0"), 0u);
}

TEST(PpdevPortIo, ResetTriesTheSameAddressAgain) {
    FakeParportTree tree;
    test::RecordingMessages messages;
    PpdevPortIo io(messages, tree.Paths());
    io.Out(0x378, 0);
    io.Out(0x378, 0);
    ASSERT_EQ(messages.shown.size(), 1u);  // silent after the first failure

    tree.AddPort(0, "888");  // the module is loaded now; the device file still is no port
    io.Reset();
    io.Out(0x378, 0);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_NE(messages.shown[1].text.find("/parport0"), std::string::npos) << messages.shown[1].text;

    // A working port is let go by Reset and claimed again at the next access.
    FakeChannel::Log log;
    PpdevPortIo good(messages, tree.Paths(), std::make_unique<FakeChannel>(log));
    good.Out(0x378, 1);
    good.Reset();
    EXPECT_EQ(log.closes, 2);  // Bind closes before it opens, Reset closes the claimed port
    good.Out(0x378, 2);
    EXPECT_EQ(log.opened, (std::vector<std::string>{"parport0", "parport0"}));
    EXPECT_EQ(log.written, (std::vector<uint8_t>{1, 2}));
}

}  // namespace
}  // namespace kyrin
