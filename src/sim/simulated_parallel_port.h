#pragma once

#include <cstdint>

#include "platform/port_io.h"
#include "sim/simulated_sensor.h"
#include "wire/parallel_wire.h"

namespace kyrin {

/// The parallel-port adapter with the simulated sensor on its lines. Every byte written, at
/// whatever address, is taken as the data register: bit 0 select, bit 1 clock, bit 2 data, all
/// inverted. The sensor takes a bit on each rising clock edge, puts its next output bit on the
/// line after each falling edge, and completes the frame on deselect (a frame of other than 16
/// bits is dropped). A read at any address gives status bit 6, the inverted output line.
class SimulatedParallelPort final : public PortIo {
  public:
    explicit SimulatedParallelPort(SimulatedSensor& sensor) : sensor_(sensor) {}

    void Out(int32_t port, uint8_t value) override;
    uint8_t In(int32_t port) override;

    /// Fault switch: with the sensor disconnected the output line is not driven (reads as 0)
    /// and nothing reaches the sensor.
    void SetSensorConnected(bool connected) { connected_ = connected; }
    int64_t FramesCompleted() const { return framesCompleted_; }
    int64_t FramesDropped() const { return framesDropped_; }

  private:
    SimulatedSensor& sensor_;
    bool connected_ = true;
    ParallelLineDecoder lines_;
    bool outputBit_ = false;
    int bitsOut_ = 0;
    uint16_t shiftOut_ = 0;
    int64_t framesCompleted_ = 0;
    int64_t framesDropped_ = 0;
};

}  // namespace kyrin
