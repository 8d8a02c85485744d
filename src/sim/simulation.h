#pragma once

#include "platform/clock.h"
#include "sim/simulated_parallel_port.h"
#include "sim/simulated_sensor.h"
#include "sim/simulated_usb_card.h"

namespace kyrin {

/// What --simulate plugs in: one simulated sensor behind both adapters. Hand `port` to the
/// context as its PortIo and `card` as its EzUsbDriver.
struct Simulation {
    explicit Simulation(Clock& clock, int model = DefaultSensorModel.Number)
        : sensor(clock, model), port(sensor), card(sensor) {}
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    SimulatedSensor sensor;
    SimulatedParallelPort port;
    SimulatedUsbCard card;
};

}  // namespace kyrin
