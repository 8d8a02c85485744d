#include "support/scripted_ezusb_driver.h"

#include <algorithm>

namespace kyrin::test {

namespace {
constexpr UsbHandle HandleBase = 100;  // handle = HandleBase + slot; never 0
}

ScriptedDevice& ScriptedEzUsbDriver::AddCard(int slot, uint16_t vendorId, uint16_t productId,
                                             bool highSpeed) {
    ScriptedDevice& d = devices_[slot];
    d.deviceDescriptor.assign(18, 0);
    d.deviceDescriptor[0] = 18;
    d.deviceDescriptor[1] = 1;
    d.deviceDescriptor[8] = static_cast<uint8_t>(vendorId);
    d.deviceDescriptor[9] = static_cast<uint8_t>(vendorId >> 8);
    d.deviceDescriptor[10] = static_cast<uint8_t>(productId);
    d.deviceDescriptor[11] = static_cast<uint8_t>(productId >> 8);
    d.strings[1] = StringDescriptorBytes("Kyrin");
    d.strings[2] = StringDescriptorBytes("SPI Card");
    const uint16_t size = highSpeed ? 512 : 64;
    for (int p = 0; p < 4; ++p) d.pipeSizes[static_cast<std::size_t>(p)] = size;
    return d;
}

std::vector<uint8_t> ScriptedEzUsbDriver::StringDescriptorBytes(const std::string& text) {
    std::vector<uint8_t> b{static_cast<uint8_t>(2 + 2 * text.size()), 3};
    for (char c : text) {
        b.push_back(static_cast<uint8_t>(c));
        b.push_back(0);
    }
    return b;
}

UsbHandle ScriptedEzUsbDriver::Open(const std::string& name) {
    const std::string prefix = "Ezusb-";
    if (name.size() != prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0) return 0;
    const int slot = name.back() - '0';
    auto it = devices_.find(slot);
    if (it == devices_.end() || !it->second.opens) return 0;
    opened.push_back(name);
    ++openHandles;
    return HandleBase + slot;
}

void ScriptedEzUsbDriver::Close(UsbHandle) {
    --openHandles;
}

const ScriptedFault* ScriptedEzUsbDriver::MatchFault(int slot, uint32_t code, std::span<const uint8_t> in) {
    for (ScriptedFault& f : faults_) {
        if (f.code != 0 && f.code != code) continue;
        if (f.slot >= 0 && f.slot != slot) continue;
        if (code == IoctlBulkTransfer && f.pipe >= 0 && (in.empty() || in[0] != f.pipe)) continue;
        if (code == IoctlGetStringDescriptor && f.stringIndex >= 0 && (in.empty() || in[0] != f.stringIndex))
            continue;
        ++f.seen;
        if (f.nth == 0 || f.nth == f.seen) return &f;
    }
    return nullptr;
}

int32_t ScriptedEzUsbDriver::IoControl(UsbHandle handle, uint32_t code, std::span<const uint8_t> in,
                                       std::span<uint8_t> out, uint32_t& moved) {
    ++requests;
    moved = 0;
    const int slot = static_cast<int>(handle - HandleBase);
    auto it = devices_.find(slot);
    if (it == devices_.end()) return 0;
    ScriptedDevice& d = it->second;

    if (const ScriptedFault* f = MatchFault(slot, code, in)) {
        if (!f->moved) return f->result;
        // Success with a count of our choosing, to see whether the caller believes it.
        moved = *f->moved;
        if (code == IoctlBulkTransfer && !in.empty() && in[0] == 0)
            sent.push_back({slot, std::vector<uint8_t>(out.begin(), out.end())});
        return IoctlSuccess;
    }

    const auto answer = [&](std::span<const uint8_t> bytes) {
        const std::size_t n = std::min(bytes.size(), out.size());
        std::copy_n(bytes.begin(), n, out.begin());
        moved = static_cast<uint32_t>(n);
        return IoctlSuccess;
    };

    switch (code) {
        case IoctlGetDeviceDescriptor:
            return answer(d.deviceDescriptor);
        case IoctlGetStringDescriptor: {
            if (in.empty()) return 0;
            auto s = d.strings.find(in[0]);
            if (s == d.strings.end()) return 0;
            return answer(s->second);
        }
        case IoctlGetPipeInfo: {
            std::fill(out.begin(), out.end(), uint8_t{0});
            for (std::size_t p = 0; p < d.pipeSizes.size(); ++p) {
                const std::size_t at = 16 + 20 * p;
                if (at + 2 > out.size()) break;
                out[at] = static_cast<uint8_t>(d.pipeSizes[p]);
                out[at + 1] = static_cast<uint8_t>(d.pipeSizes[p] >> 8);
            }
            moved = static_cast<uint32_t>(out.size());
            return IoctlSuccess;
        }
        case IoctlBulkTransfer:
            return Bulk(slot, d, in, out, moved);
        default:
            return 0;
    }
}

int32_t ScriptedEzUsbDriver::Bulk(int slot, ScriptedDevice& d, std::span<const uint8_t> in,
                                  std::span<uint8_t> out, uint32_t& moved) {
    if (in.size() < 4) return 0;
    const int pipe = in[0];
    if (pipe == 0) {
        sent.push_back({slot, std::vector<uint8_t>(out.begin(), out.end())});
        lastCommand_[slot] = sent.back().bytes;
        moved = static_cast<uint32_t>(out.size());
        return IoctlSuccess;
    }
    if (pipe != 1) return 0;
    readLengths.push_back(static_cast<uint32_t>(out.size()));
    std::vector<uint8_t> reply;
    if (!d.replies.empty()) {
        reply = d.replies.front();
        d.replies.pop_front();
    } else {
        const std::vector<uint8_t>& cmd = lastCommand_[slot];
        const uint8_t c = cmd.empty() ? 0xFF : cmd[0];
        if (c == 0) reply.assign(d.revision.begin(), d.revision.end());
        if (c == 1) reply.assign(d.setup.begin(), d.setup.end());
        if ((c == 13 || c == 14) && cmd.size() >= 3) {
            reply = d.transferFill;
            reply.resize(2u * cmd[2], 0);
        }
    }
    const std::size_t n = std::min(reply.size(), out.size());
    std::copy_n(reply.begin(), n, out.begin());
    moved = static_cast<uint32_t>(n);
    return IoctlSuccess;
}

}  // namespace kyrin::test
