// Sample production of the simulated sensor: the scene turned into output codes, and the alarms.
#include <algorithm>
#include <cmath>

#include "registers/register_table.h"
#include "sim/sensor_map.h"
#include "sim/simulated_sensor.h"

namespace kyrin {

using namespace sensor_map;

namespace {

// The two's-complement (or unsigned) reading of the low `width` bits of `v`.
int32_t Field(int32_t v, int width, bool isSigned) {
    const int32_t mask = (1 << width) - 1;
    v &= mask;
    if (isSigned && (v & (1 << (width - 1)))) v -= 1 << width;
    return v;
}

int16_t Code(double value, double lsb, int width, bool isSigned) {
    const double top = (1 << (isSigned ? width - 1 : width)) - 1;
    const double bottom = isSigned ? -top - 1 : 0.0;
    return static_cast<int16_t>(std::clamp(std::nearbyint(value / lsb), bottom, top));
}

}  // namespace

void SimulatedSensor::AdvanceTo(double now) {
    if (precisionNullPending_ && now >= precisionNullAt_) {
        precisionNullPending_ = false;
        AutoNull(0.0);
    }
    // No samples are made while the sensor sleeps; the first comes when it wakes.
    if (sleepUntil_ > 0.0 && nextSample_ < sleepUntil_) nextSample_ = sleepUntil_;
    if (now < nextSample_) return;
    const double period = SamplePeriodSeconds();
    const double due = std::floor((now - nextSample_) / period) + 1.0;
    // Only the most recent samples can still be seen (outputs, rate-of-change history).
    const int produce = static_cast<int>(std::min(due, static_cast<double>(history_.size())));
    for (int i = 0; i < produce; ++i) ProduceSample();
    samplesProduced_ += static_cast<int64_t>(due) - produce;
    nextSample_ += due * period;
}

void SimulatedSensor::ProduceSample() {
    outputs_ = ComputeOutputs();
    newData_.fill(true);
    newData_[0] = false;
    historyHead_ = (historyHead_ + 1) % static_cast<int>(history_.size());
    history_[static_cast<size_t>(historyHead_)] = outputs_;
    historyCount_ = std::min(historyCount_ + 1, static_cast<int>(history_.size()));
    alarmActive_[0] = EvaluateAlarm(0);
    alarmActive_[1] = EvaluateAlarm(1);
    ++samplesProduced_;
}

SimulatedSensor::Outputs SimulatedSensor::ComputeOutputs() {
    auto word = [this](int a) {
        return static_cast<int32_t>(mem_[static_cast<size_t>(a)] | mem_[static_cast<size_t>(a) + 1] << 8);
    };
    const int taps = 1 << (mem_[AddrSensAvg] & 0x07);
    const double spread = 1.0 / std::sqrt(static_cast<double>(taps));  // averaging shrinks white noise
    const bool selfTest = mem_[AddrMscCtrl + 1] & 0x01;
    const int range = mem_[AddrSensAvg + 1] & 0x07;
    const double gyroLsb = (range & 4) ? 0.05 : (range & 2) ? 0.025 : (range & 1) ? 0.0125 : 0.05;

    Outputs out{};
    out[1] = Code(scene_.supply, scale::Supply(), 12, false);
    for (size_t i = 0; i < 3; ++i) {
        const int a = static_cast<int>(2 * i);
        const double gyroOffset =
            Field(word(AddrGyroOff + a), 13, true) * static_cast<double>(scale::GyroOffset());
        const double rate = scene_.rate[i] + scene_.gyroBias[i] + (selfTest ? SelfTestRate : 0.0) +
                            gyroOffset + scene_.gyroNoise * spread * noise_.Gaussian();
        out[2 + i] = Code(rate, gyroLsb, 14, true);

        const double accelOffset =
            Field(word(AddrAccelOff + a), 12, true) * static_cast<double>(scale::Accel());
        const double g = scene_.gravity[i] + (selfTest ? SelfTestAccel : 0.0) + accelOffset +
                         scene_.accelNoise * spread * noise_.Gaussian();
        out[5 + i] = Code(g, scale::Accel(), 14, true);

        const double hardIron = Field(word(AddrHardIron + a), 14, true) * static_cast<double>(scale::Magn());
        const double gain = Field(word(AddrSoftIron + a), 12, false) / static_cast<double>(SoftIronNeutral);
        const double field = (scene_.field[i] + (selfTest ? SelfTestField : 0.0) +
                              scene_.magnNoise * spread * noise_.Gaussian() + hardIron) *
                             gain;
        out[8 + i] = Code(field, scale::Magn(), 14, true);
    }
    out[11] = Code(scene_.temperature - static_cast<double>(scale::TempOffset()), scale::Temp(), 12, true);
    out[12] = Code(dacVolts_, scale::AuxAdc(), 12, false);
    return out;
}

bool SimulatedSensor::EvaluateAlarm(int alarm) const {
    const int ctrl = mem_[AddrAlmCtrl] | mem_[AddrAlmCtrl + 1] << 8;
    const int source = (ctrl >> (alarm == 0 ? 8 : 12)) & 0x0F;
    if (source < 1 || source > 12) return false;
    const int magAddr = AddrAlmMag1 + 2 * alarm;
    const int mag = mem_[static_cast<size_t>(magAddr)] | mem_[static_cast<size_t>(magAddr) + 1] << 8;
    const bool greater = mag & 0x8000;
    const int32_t level = Field(mag & 0x3FFF, OutputWidth[source], OutputSigned[source]);

    const int size = static_cast<int>(history_.size());
    auto sample = [&](int back) {
        return history_[static_cast<size_t>((historyHead_ - back + size) % size)]
                       [static_cast<size_t>(source)];
    };
    const int count = std::max(1, static_cast<int>(mem_[static_cast<size_t>(AddrAlmSmpl1 + 2 * alarm)]));
    int32_t value = 0;
    if (ctrl & (alarm == 0 ? 0x40 : 0x80)) {
        // Rate of change: the change over the last ALM_SMPL samples.
        const int span = std::min(count, historyCount_ - 1);
        if (span < 1) return false;
        value = sample(0) - sample(span);
    } else {
        // Level: the mean of the last ALM_SMPL samples (those made so far), rounded toward zero.
        const int n = std::min(count, historyCount_);
        int64_t sum = 0;
        for (int back = 0; back < n; ++back) sum += sample(back);
        value = static_cast<int32_t>(sum / n);
    }
    return greater ? value > level : value < level;
}

}  // namespace kyrin
