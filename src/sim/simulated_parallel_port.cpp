/*
 * Turns the bytes written to the port into frames for the sensor, and the sensor's answer into the
 * level of the one status line read back.
 */
#include "sim/simulated_parallel_port.h"

#include "wire/parallel_wire.h"

namespace kyrin {

void SimulatedParallelPort::Out(int32_t, uint8_t value) {
    const LineChanges lines = lines_.Feed(value);
    if (lines.selected) {
        bitsOut_ = 0;
        shiftOut_ = connected_ ? sensor_.BeginFrame() : 0;
        outputBit_ = false;
    }
    if (lines.fallingEdge) {  // the next output bit goes on the line
        // Highest bit first: bitsOut_ 0 picks bit 15. Falling edges after the sixteenth give 0,
        // which also keeps the shift count from going negative.
        outputBit_ = bitsOut_ < 16 && ((shiftOut_ >> (15 - bitsOut_)) & 1);
        ++bitsOut_;
    }
    if (lines.deselected) {
        outputBit_ = false;
        if (connected_ && lines_.BitsIn() == 16) {
            sensor_.EndFrame(lines_.WordIn());
            ++framesCompleted_;
        } else if (lines_.BitsIn() > 0) {
            if (connected_) sensor_.DropFrame();
            ++framesDropped_;
        }
    }
}

uint8_t SimulatedParallelPort::In(int32_t) {
    return outputBit_ ? 0x00 : StatusSensorData;
}

}  // namespace kyrin
