#include "sim/simulated_parallel_port.h"

#include "link/parallel_wire.h"

namespace kyrin {

void SimulatedParallelPort::Out(int32_t, uint8_t value) {
    // The adapter inverts every line: a 1 written means select low (active), clock low, data low.
    const bool select = value & 0x01;
    const bool clockLow = value & 0x02;
    const bool dataBit = !(value & 0x04);

    if (select && !selected_) {
        selected_ = true;
        bitsIn_ = bitsOut_ = 0;
        shiftIn_ = 0;
        shiftOut_ = connected_ ? sensor_.BeginFrame() : 0;
        outputBit_ = false;
    }
    if (selected_ && select) {
        if (clockLow && !clockLow_) {  // falling edge: the next output bit goes on the line
            outputBit_ = bitsOut_ < 16 && ((shiftOut_ >> (15 - bitsOut_)) & 1);
            ++bitsOut_;
        } else if (!clockLow && clockLow_) {  // rising edge: the sensor takes a bit
            shiftIn_ = static_cast<uint16_t>(shiftIn_ << 1 | (dataBit ? 1 : 0));
            ++bitsIn_;
        }
    }
    if (!select && selected_) {
        selected_ = false;
        outputBit_ = false;
        if (connected_ && bitsIn_ == 16) {
            sensor_.EndFrame(shiftIn_);
            ++framesCompleted_;
        } else if (bitsIn_ > 0) {
            if (connected_) sensor_.DropFrame();
            ++framesDropped_;
        }
    }
    clockLow_ = clockLow;
}

uint8_t SimulatedParallelPort::In(int32_t) {
    return outputBit_ ? 0x00 : StatusSensorData;
}

}  // namespace kyrin
