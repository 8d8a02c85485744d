/*
 * Wraps a port or USB driver, forwards each call to it first, and prints the SPI frames that the
 * traffic amounts to. The port tracer gathers bits between select and deselect; the USB tracer
 * keeps the words of a command until its reply arrives. Results go back to the caller unchanged.
 */
#include "cli/trace_devices.h"

#include <algorithm>

#include "base/conversions.h"
#include "wire/parallel_wire.h"
#include "wire/usb_wire.h"

namespace kyrin::cli {

void PrintFrame(std::ostream& out, uint16_t mosi, uint16_t miso) {
    out << "MOSI " << WordToHex(mosi) << " MISO " << WordToHex(miso) << '\n';
}

// Until the first select, writes to any port feed the decoder. The port on which the select
// appears is then taken as the data port, and writes to others are ignored.
void TracingPortIo::Out(int32_t port, uint8_t value) {
    inner_.Out(port, value);
    // Only the data register carries the lines; the link also writes the status address.
    if (dataPort_ && port != *dataPort_) return;
    const LineChanges lines = lines_.Feed(value);
    if (lines.selected) {
        dataPort_ = port;
        miso_ = 0;
    }
    // A select and deselect with no bit clocked in between prints nothing.
    if (lines.deselected && lines_.BitsIn() > 0) PrintFrame(out_, lines_.WordIn(), miso_);
}

uint8_t TracingPortIo::In(int32_t port) {
    const uint8_t status = inner_.In(port);
    // The line is inverted, so a clear status bit shifts in a 1: reads of set, clear, clear, set
    // give binary 0110.
    if (lines_.Selected()) miso_ = static_cast<uint16_t>(miso_ << 1 | ((status & StatusSensorData) ? 0 : 1));
    return status;
}

int32_t TracingEzUsbDriver::IoControl(UsbHandle handle, uint32_t code, std::span<const uint8_t> in,
                                      std::span<uint8_t> out, uint32_t& moved) {
    const int32_t result = inner_.IoControl(handle, code, in, out, moved);
    uint32_t pipe = 0;
    if (code != IoctlBulkTransfer || !ReadPipeNumber(in, pipe) || result != IoctlSuccess) return result;
    if (pipe == CardCommandPipe) {
        // Cleared for every command, so that the reply to one that is not a transfer is not paired
        // with older words.
        sent_.clear();
        // Transfer commands: command, channel, count, then each word high byte first.
        if (out.size() >= 3 && (out[0] == CardCmdTransfer || out[0] == CardCmdTransferInverted)) {
            // Word i fills bytes 3 + 2i and 4 + 2i, so a count larger than the buffer is cut
            // short: 7 bytes hold two words.
            for (size_t i = 0; i < out[2] && 4 + 2 * i < out.size(); ++i)
                sent_.push_back(static_cast<uint16_t>(out[3 + 2 * i] << 8 | out[4 + 2 * i]));
        }
    } else if (pipe == CardReplyPipe && !sent_.empty()) {
        // Only bytes both received and inside the buffer count, whatever the driver claims.
        const size_t received = std::min<size_t>(moved, out.size());
        for (size_t i = 0; i < sent_.size(); ++i) {
            // Words the reply does not cover show as 0: with 3 bytes received, word 0 is complete
            // and word 1 is not.
            const uint16_t miso =
                2 * i + 1 < received ? static_cast<uint16_t>(out[2 * i] << 8 | out[2 * i + 1]) : uint16_t{0};
            PrintFrame(out_, sent_[i], miso);
        }
        sent_.clear();
    }
    return result;
}

}  // namespace kyrin::cli
