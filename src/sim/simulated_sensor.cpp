#include "sim/simulated_sensor.h"

#include <algorithm>
#include <cmath>

#include "registers/register_table.h"
#include "sim/sensor_map.h"

namespace kyrin {

using namespace sensor_map;

namespace {

// Bytes a write may change; every other byte (outputs, STATUS, REV, Cont_Slp, reserved) is
// read-only and ignores writes.
bool Writable(int a) {
    return (a >= AddrGyroOff && a <= AddrSlpCnt) || a == AddrCommand ||
           (a >= AddrAlmMag1 && a <= AddrAuxDac + 1) || (a >= AddrDate && a <= AddrProdId + 1);
}

// Configuration kept in flash: calibration, control, sample period, filter, alarms, DAC,
// date and product ID. The sleep count is not configuration.
bool InFlash(int a) {
    return (a >= AddrGyroOff && a < AddrSlpCnt) || (a >= AddrAlmMag1 && a <= AddrAuxDac + 1) ||
           (a >= AddrDate && a <= 87);
}

constexpr uint8_t CommandAutoNull = 1;
constexpr uint8_t CommandFactoryCal = 2;
constexpr uint8_t CommandLatchDac = 4;
constexpr uint8_t CommandSaveFlash = 8;
constexpr uint8_t CommandPrecisionNull = 16;
constexpr uint8_t CommandReset = 128;

}  // namespace

SimulatedSensor::SimulatedSensor(Clock& clock, int model) : clock_(clock), model_(model) {
    LoadFactoryConfiguration();
    now_ = clock_.MonotonicSeconds();
    ProduceSample();
    nextSample_ = now_ + SamplePeriodSeconds();
}

void SimulatedSensor::LoadFactoryConfiguration() {
    mem_.fill(0);
    for (int i = 0; i < 3; ++i) {
        mem_[AddrSoftIron + 2 * i] = SoftIronNeutral & 0xFF;
        mem_[AddrSoftIron + 2 * i + 1] = SoftIronNeutral >> 8;
    }
    mem_[AddrSmplPrd] = 0x01;      // 819.2 samples per second
    mem_[AddrSensAvg] = 0x02;      // 4 taps
    mem_[AddrSensAvg + 1] = 0x04;  // 300 deg/sec
    mem_[AddrRev] = 0x12;
    mem_[AddrDate] = 14;
    mem_[AddrDate + 1] = 3;
    mem_[AddrDate + 2] = 25;
    mem_[AddrProdId] = static_cast<uint8_t>(model_ & 0xFF);
    mem_[AddrProdId + 1] = static_cast<uint8_t>((model_ >> 8) & 0xFF);
    flash_ = mem_;
}

double SimulatedSensor::SamplePeriodSeconds() const {
    const uint8_t w = mem_[AddrSmplPrd];
    const double timeBase = (w & 0x80) ? 0.018921 : 0.00061035;
    return timeBase * ((w & 0x7F) + 1);
}

bool SimulatedSensor::Asleep() {
    return clock_.MonotonicSeconds() < sleepUntil_;
}

uint16_t SimulatedSensor::BeginFrame() {
    return Asleep() ? 0 : pending_;
}

void SimulatedSensor::EndFrame(uint16_t mosi) {
    now_ = clock_.MonotonicSeconds();
    if (now_ < sleepUntil_) return;  // a sleeping sensor hears nothing
    AdvanceTo(now_);
    const int address = (mosi >> 8) & 0x7F;
    if (mosi & 0x8000) {
        pending_ = 0;
        WriteByte(address, static_cast<uint8_t>(mosi & 0xFF));
        return;
    }
    pending_ = Peek(address);
    if (address >= AddrFirstOutput && address <= AddrLastOutput && address % 2 == 0)
        newData_[address / 2] = false;
    if (address == AddrStatus) spiError_ = false;
}

void SimulatedSensor::DropFrame() {
    if (!Asleep()) spiError_ = true;
}

uint16_t SimulatedSensor::Exchange(uint16_t mosi) {
    const uint16_t miso = BeginFrame();
    EndFrame(mosi);
    return miso;
}

uint16_t SimulatedSensor::Peek(int address) const {
    return static_cast<uint16_t>(ByteAt(address & 0x7F) | ByteAt((address + 1) & 0x7F) << 8);
}

uint8_t SimulatedSensor::ByteAt(int a) const {
    if (a >= AddrFirstOutput && a <= AddrLastOutput) {
        const int k = a / 2;
        uint16_t word = static_cast<uint16_t>(outputs_[k] & ((1 << OutputWidth[k]) - 1));
        if (newData_[k]) word |= 0x8000;
        if (StatusWord() != 0) word |= 0x4000;
        return static_cast<uint8_t>(a % 2 ? word >> 8 : word & 0xFF);
    }
    switch (a) {
        case AddrGpioCtrl:
            return static_cast<uint8_t>(GpioWord() & 0xFF);
        case AddrGpioCtrl + 1:
            return static_cast<uint8_t>(GpioWord() >> 8);
        case AddrSlpCnt + 1:
            return 0;  // Cont_Slp
        case AddrStatus:
            return static_cast<uint8_t>(StatusWord() & 0xFF);
        case AddrStatus + 1:
            return static_cast<uint8_t>(StatusWord() >> 8);
        case AddrCommand:
        case AddrCommand + 1:
            return 0;
        default:
            return mem_[static_cast<size_t>(a)];
    }
}

uint16_t SimulatedSensor::StatusWord() const {
    uint16_t s = 0;
    if (scene_.supply < SupplyLowVolts) s |= 0x0001;
    if (scene_.supply > SupplyHighVolts) s |= 0x0002;
    if (spiError_) s |= 0x0008;
    if (alarmActive_[0]) s |= 0x0100;
    if (alarmActive_[1]) s |= 0x0200;
    return s;
}

uint16_t SimulatedSensor::GpioWord() const {
    const uint8_t direction = mem_[AddrGpioCtrl] & 0x0F;
    const uint8_t written = mem_[AddrGpioCtrl + 1] & 0x0F;
    uint8_t levels = static_cast<uint8_t>((direction & written) | (~direction & scene_.gpioInputs & 0x0F));
    // The alarm indicator drives line 0 or 1 when ALM_CTRL enables it.
    const uint8_t almCtrl = mem_[AddrAlmCtrl];
    if (almCtrl & 0x04) {
        const int line = almCtrl & 0x01;
        const bool active = alarmActive_[0] || alarmActive_[1];
        const bool high = (almCtrl & 0x02) ? active : !active;
        levels = static_cast<uint8_t>(high ? levels | (1 << line) : levels & ~(1 << line));
    }
    return static_cast<uint16_t>(direction | levels << 8);
}

void SimulatedSensor::WriteByte(int a, uint8_t value) {
    if (!Writable(a)) return;
    mem_[static_cast<size_t>(a)] = value;
    if (a == AddrSmplPrd) nextSample_ = now_ + SamplePeriodSeconds();
    if (a == AddrSlpCnt && value > 0) sleepUntil_ = now_ + 0.5 * value;
    if (a == AddrCommand) RunCommand(value);
}

void SimulatedSensor::RunCommand(uint8_t command) {
    if (command & CommandAutoNull) AutoNull(scene_.gyroNoise / 8.0);
    if (command & CommandFactoryCal) {
        std::fill(mem_.begin() + AddrGyroOff, mem_.begin() + AddrSoftIron, uint8_t{0});
        for (int i = 0; i < 3; ++i) {
            mem_[AddrSoftIron + 2 * i] = SoftIronNeutral & 0xFF;
            mem_[AddrSoftIron + 2 * i + 1] = SoftIronNeutral >> 8;
        }
    }
    if (command & CommandLatchDac) {
        const int code = (mem_[AddrAuxDac] | mem_[AddrAuxDac + 1] << 8) & 0x0FFF;
        dacVolts_ = code / 4095.0 * 2.5;
    }
    if (command & CommandSaveFlash) {
        for (size_t a = 0; a < mem_.size(); ++a)
            if (InFlash(static_cast<int>(a))) flash_[a] = mem_[a];
        const uint16_t count =
            static_cast<uint16_t>((mem_[AddrEndurance] | mem_[AddrEndurance + 1] << 8) + 1);
        mem_[AddrEndurance] = count & 0xFF;
        mem_[AddrEndurance + 1] = static_cast<uint8_t>(count >> 8);
    }
    if (command & CommandPrecisionNull) {
        precisionNullPending_ = true;
        precisionNullAt_ = now_ + PrecisionNullSeconds;
    }
    if (command & CommandReset) {
        for (size_t a = 0; a < mem_.size(); ++a)
            if (InFlash(static_cast<int>(a))) mem_[a] = flash_[a];
        mem_[AddrSlpCnt] = 0;
        mem_[AddrCommand] = 0;
        sleepUntil_ = 0.0;
        precisionNullPending_ = false;
        spiError_ = false;
        pending_ = 0;
        RunCommand(CommandLatchDac);
        ProduceSample();
        nextSample_ = now_ + SamplePeriodSeconds();
    }
}

void SimulatedSensor::AutoNull(double residualNoise) {
    const bool selfTest = mem_[AddrMscCtrl + 1] & 0x01;
    for (int i = 0; i < 3; ++i) {
        const double measured = scene_.rate[static_cast<size_t>(i)] +
                                scene_.gyroBias[static_cast<size_t>(i)] + (selfTest ? SelfTestRate : 0.0) +
                                residualNoise * noise_.Gaussian();
        const double counts = std::clamp(std::nearbyint(-measured / scale::GyroOffset()), -4096.0, 4095.0);
        const int16_t word = static_cast<int16_t>(counts);
        mem_[AddrGyroOff + 2 * i] = static_cast<uint8_t>(word & 0xFF);
        mem_[AddrGyroOff + 2 * i + 1] = static_cast<uint8_t>((word >> 8) & 0xFF);
    }
}

}  // namespace kyrin
