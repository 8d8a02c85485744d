#include "wire/usb_wire.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

#include "wire/usb_card_ids.h"

namespace kyrin {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(UsbWire, TransferPacketCarriesCommandChannelCountAndWordsHighByteFirst) {
    const std::array<int32_t, 2> read{0x0400, 0x0400};
    EXPECT_EQ(TransferPacket(true, 1, read), (Bytes{13, 1, 2, 0x04, 0x00, 0x04, 0x00}));
    const std::array<int32_t, 1> ones{0xFFFF};
    EXPECT_EQ(TransferPacket(false, 5, ones), (Bytes{14, 5, 1, 0xFF, 0xFF}));
    std::array<int32_t, 16> full{};
    full[15] = 0x12345;  // only the low 16 bits travel
    const Bytes packet = TransferPacket(true, 3, full);
    ASSERT_EQ(packet.size(), 35u);
    EXPECT_EQ(packet[2], 16);
    EXPECT_EQ(packet[33], 0x23);
    EXPECT_EQ(packet[34], 0x45);
}

TEST(UsbWire, ReplyWordsAreHighByteFirstAndNeverReadPastEitherSide) {
    std::array<int32_t, 3> words{-1, -1, -1};
    const Bytes reply{0x12, 0x34, 0xAB, 0xCD, 0x77};  // odd trailing byte is no word
    ReplyToWords(reply, words);
    EXPECT_EQ(words, (std::array<int32_t, 3>{0x1234, 0xABCD, -1}));
    std::array<int32_t, 1> one{};
    ReplyToWords(reply, one);
    EXPECT_EQ(one[0], 0x1234);
}

TEST(UsbWire, StringDescriptorTextUsesOnlyBytesReceived) {
    struct Case {
        const char* name;
        Bytes received;
        std::string text;
    };
    const std::vector<Case> cases{
        {"four letters", {10, 3, 'K', 0, 'y', 0, 'r', 0, 'n', 0}, "Kyrn"},
        {"high bytes dropped", {6, 3, 'A', 0x04, 'B', 0x01}, "AB"},
        {"length byte shorter than data", {4, 3, 'A', 0, 'B', 0}, "A"},
        {"fewer bytes than the length byte", {10, 3, 'A', 0, 'B'}, "AB"},
        {"length 1", {1, 3, 'A', 0}, ""},
        {"length 0", {0, 3, 'A', 0}, ""},
        {"nothing received", {}, ""},
        {"odd length", {5, 3, 'A', 0, 'B'}, "AB"},
        {"Latin-1 letter becomes UTF-8", {4, 3, 0xE9, 0}, "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StringDescriptorText(c.received), c.text);
    }
}

TEST(UsbWire, RequestInputsAndTableReads) {
    EXPECT_EQ(StringDescriptorRequest(2), (Bytes{2, 0, 0, 0, 27}));
    EXPECT_EQ(PipeNumberRequest(0x01020304), (Bytes{4, 3, 2, 1}));
    uint32_t pipe = 99;
    EXPECT_TRUE(ReadPipeNumber(Bytes{1, 0, 0, 0}, pipe));
    EXPECT_EQ(pipe, 1u);
    EXPECT_FALSE(ReadPipeNumber(Bytes{1, 0, 0}, pipe));

    Bytes descriptor(18, 0);
    descriptor[8] = 0xB4;
    descriptor[9] = 0x04;
    descriptor[10] = 0x03;
    descriptor[11] = 0x10;
    EXPECT_EQ(DescriptorVendorId(descriptor), 0x04B4);
    EXPECT_EQ(DescriptorProductId(descriptor), 0x1003);
    EXPECT_EQ(DescriptorProductId(Bytes(11, 0xFF)), 0);  // product ID not received

    Bytes table(PipeInfoBufferSize, 0);
    table[16 + 60] = 0x00;
    table[16 + 61] = 0x02;
    EXPECT_EQ(PipeMaxPacketSize(table, 3), 512);
    EXPECT_EQ(PipeMaxPacketSize(std::span(table).first(77), 3), 0);
    EXPECT_EQ(PipeMaxPacketSize(table, 17), 0);

    EXPECT_FLOAT_EQ(RevisionFromReply(1, 5), 1.5f);
}

TEST(UsbCardIds, DefaultsAndOverrides) {
    const UsbCardIds d = DefaultUsbCardIds();
    EXPECT_EQ(d.VendorId, 0x04B4);
    EXPECT_EQ(d.ProductIdA, 0x1002);
    EXPECT_EQ(d.ProductIdB, 0x1003);

    struct Case {
        const char* text;
        std::optional<uint16_t> value;
    };
    for (const Case c :
         {Case{"0x1234", 0x1234}, Case{"abcd", 0xABCD}, Case{" 0XfF \n", 0xFF}, Case{"", {}}, Case{"0x", {}},
          Case{"12345", {}}, Case{"-1", {}}, Case{"12g", {}}, Case{"0", {}}, Case{"+12", {}}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseUsbId(c.text), c.value);
    }

    const UsbCardIds o = OverrideUsbCardIds(d, [](const char* name) -> std::optional<std::string> {
        const std::string n = name;
        if (n == "KYRIN_USB_VENDOR_ID") return "0x1234";
        if (n == "KYRIN_USB_PRODUCT_ID_A") return "nonsense";
        return std::nullopt;
    });
    EXPECT_EQ(o.VendorId, 0x1234);
    EXPECT_EQ(o.ProductIdA, 0x1002);
    EXPECT_EQ(o.ProductIdB, 0x1003);
}

TEST(UsbCardIds, IdFileLocationAndLines) {
    using Env = std::map<std::string, std::string>;
    const auto lookup = [](const Env& env) {
        return [env](const char* name) -> std::optional<std::string> {
            const auto it = env.find(name);
            if (it == env.end()) return std::nullopt;
            return it->second;
        };
    };
    EXPECT_EQ(UsbCardIdFile(lookup({{"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}})),
              "/c/kyrin-eval/usb-card-ids");
    EXPECT_EQ(UsbCardIdFile(lookup({{"XDG_CONFIG_HOME", ""}, {"HOME", "/h"}})),
              "/h/.config/kyrin-eval/usb-card-ids");
    EXPECT_EQ(UsbCardIdFile(lookup({})), "");

    const auto values = ParseUsbCardIdFile(
        "# card of the test bench\r\n KYRIN_USB_VENDOR_ID = 0x1234 \r\n\nno equals "
        "sign\nKYRIN_USB_PRODUCT_ID_B=beef");
    EXPECT_EQ(values.size(), 2u);
    EXPECT_EQ(values.at("KYRIN_USB_VENDOR_ID"), "0x1234");
    EXPECT_EQ(values.at("KYRIN_USB_PRODUCT_ID_B"), "beef");
}

}  // namespace
}  // namespace kyrin
