#include "sim/simulated_usb_card.h"

#include <algorithm>
#include <cstring>

namespace kyrin {

namespace {

constexpr int PipeCommands = 0;
constexpr int PipeReplies = 1;
constexpr size_t PipeTableHeader = 16;
constexpr size_t PipeEntrySize = 20;
constexpr size_t PipeCount = 4;

constexpr uint8_t CmdRevision = 0;
constexpr uint8_t CmdReadSetup = 1;
constexpr uint8_t CmdSetWordDelay = 11;
constexpr uint8_t CmdSetStaticBits = 12;
constexpr uint8_t CmdTransfer = 13;
constexpr uint8_t CmdTransferInverted = 14;

}  // namespace

SimulatedUsbCard::SimulatedUsbCard(SimulatedSensor& sensor, UsbCardIds ids)
    : sensor_(sensor), ids_(ids), productId_(ids.ProductIdA) {}

UsbHandle SimulatedUsbCard::Open(const std::string& name) {
    if (unplugged_ || name != "Ezusb-" + std::to_string(slot_)) return 0;
    open_.push_back(nextHandle_);
    return nextHandle_++;
}

void SimulatedUsbCard::Close(UsbHandle handle) {
    std::erase(open_, handle);
}

bool SimulatedUsbCard::IsOpen(UsbHandle handle) const {
    return std::find(open_.begin(), open_.end(), handle) != open_.end();
}

int32_t SimulatedUsbCard::IoControl(UsbHandle handle, uint32_t code, std::span<const uint8_t> in,
                                    std::span<uint8_t> out, uint32_t& moved) {
    moved = 0;
    if (unplugged_ || !IsOpen(handle)) return 0;
    switch (code) {
        case IoctlGetDeviceDescriptor: {
            if (out.size() < 18) return 0;
            const uint8_t d[18] = {18,
                                   1,
                                   0x00,
                                   0x02,
                                   0xFF,
                                   0xFF,
                                   0xFF,
                                   64,
                                   static_cast<uint8_t>(ids_.VendorId & 0xFF),
                                   static_cast<uint8_t>(ids_.VendorId >> 8),
                                   static_cast<uint8_t>(productId_ & 0xFF),
                                   static_cast<uint8_t>(productId_ >> 8),
                                   0x00,
                                   0x01,
                                   1,
                                   2,
                                   0,
                                   1};
            std::copy(std::begin(d), std::end(d), out.begin());
            moved = 18;
            return IoctlSuccess;
        }
        case IoctlGetStringDescriptor: {
            if (in.empty()) return 0;
            const std::vector<uint8_t> d = StringDescriptor(in[0]);
            if (d.empty()) return 0;
            const size_t n = std::min(d.size(), out.size());
            std::copy_n(d.begin(), n, out.begin());
            moved = static_cast<uint32_t>(n);
            return IoctlSuccess;
        }
        case IoctlGetPipeInfo: {
            if (out.size() < PipeTableHeader + PipeEntrySize * PipeCount) return 0;
            std::fill(out.begin(), out.end(), uint8_t{0});
            out[0] = static_cast<uint8_t>(out.size() & 0xFF);
            out[1] = static_cast<uint8_t>(out.size() >> 8);
            out[4] = PipeCount;
            const uint16_t packet = highSpeed_ ? 512 : 64;
            const uint8_t endpoints[PipeCount] = {0x01, 0x81, 0x02, 0x86};
            for (size_t i = 0; i < PipeCount; ++i) {
                uint8_t* e = out.data() + PipeTableHeader + PipeEntrySize * i;
                e[0] = packet & 0xFF;
                e[1] = packet >> 8;
                e[2] = endpoints[i];
                e[3] = 2;  // bulk
            }
            moved = static_cast<uint32_t>(out.size());
            return IoctlSuccess;
        }
        case IoctlBulkTransfer: {
            if (in.size() < 4) return 0;
            const uint32_t pipe = in[0] | in[1] << 8 | in[2] << 16 | static_cast<uint32_t>(in[3]) << 24;
            if (pipe == PipeCommands) {
                if (commandsLeft_ == 0) {
                    unplugged_ = true;
                    open_.clear();
                    return 0;
                }
                if (commandsLeft_ > 0) --commandsLeft_;
                const int32_t r = Command(out);
                if (r == IoctlSuccess) moved = static_cast<uint32_t>(out.size());
                return r;
            }
            if (pipe == PipeReplies) return Reply(out, moved);
            return 0;
        }
        default:
            return 0;
    }
}

std::vector<uint8_t> SimulatedUsbCard::StringDescriptor(int index) const {
    if (index == 0) return {4, 3, 0x09, 0x04};  // language: English (US)
    if (index == unreadableString_ || (index != 1 && index != 2)) return {};
    const std::string text = index == 1 ? Descriptor1Text : Descriptor2Text;
    std::vector<uint8_t> d{static_cast<uint8_t>(2 + 2 * text.size()), 3};
    for (char c : text) {
        d.push_back(static_cast<uint8_t>(c));
        d.push_back(0);
    }
    return d;
}

int32_t SimulatedUsbCard::Command(std::span<const uint8_t> packet) {
    ++commandsReceived_;
    replyReady_ = false;
    reply_.clear();
    if (packet.empty()) return 0;
    switch (packet[0]) {
        case CmdRevision:
            reply_ = {Revision, RevisionTenths};
            break;
        case CmdReadSetup:
            reply_ = {wordDelay_, staticBits_};
            break;
        case CmdSetWordDelay:
            if (packet.size() < 2) return 0;
            wordDelay_ = packet[1];
            return IoctlSuccess;
        case CmdSetStaticBits:
            if (packet.size() < 2) return 0;
            staticBits_ = packet[1] & 0x78;
            return IoctlSuccess;
        case CmdTransfer:
        case CmdTransferInverted: {
            if (packet.size() < 3) return 0;
            const size_t count = packet[2];
            if (count < 1 || count > 16 || packet.size() < 3 + 2 * count) return 0;
            const bool onSensor = packet[1] == 1 && sensorConnected_;
            for (size_t i = 0; i < count; ++i) {
                const uint16_t mosi = static_cast<uint16_t>(packet[3 + 2 * i] << 8 | packet[4 + 2 * i]);
                uint16_t miso = onSensor ? sensor_.Exchange(mosi) : 0;
                if (packet[0] == CmdTransferInverted) miso = static_cast<uint16_t>(~miso);
                reply_.push_back(static_cast<uint8_t>(miso >> 8));
                reply_.push_back(static_cast<uint8_t>(miso & 0xFF));
            }
            break;
        }
        default:
            return IoctlSuccess;  // unknown commands are ignored by the firmware
    }
    replyReady_ = true;
    return IoctlSuccess;
}

int32_t SimulatedUsbCard::Reply(std::span<uint8_t> out, uint32_t& moved) {
    if (!replyReady_) return 0;  // nothing to send: the read times out
    size_t n = std::min(out.size(), reply_.size());
    if (shortReplies_ && n > 0) --n;
    std::copy_n(reply_.begin(), n, out.begin());
    moved = static_cast<uint32_t>(n);
    replyReady_ = false;
    reply_.clear();
    return IoctlSuccess;
}

}  // namespace kyrin
