#include "capture/sample_assembler.h"

#include <algorithm>

namespace kyrin {

SampleAssembler::SampleAssembler(size_t channels) : have_(channels, false) {
    partial_.Readings.resize(channels);
}

void SampleAssembler::Restart() {
    std::fill(have_.begin(), have_.end(), false);
    count_ = 0;
}

std::optional<CapturedSample> SampleAssembler::Feed(size_t channel, const RegisterReading& reading,
                                                    double time) {
    if (channel >= have_.size() || !reading.NewData) return std::nullopt;
    // A second fresh read of one register belongs to a newer sample; so does one two polls on,
    // when every register has been read once since the sample began. The one in hand cannot
    // be finished any more.
    if (count_ > 0 && (have_[channel] || poll_ > startPoll_ + 1)) {
        ++abandoned_;
        Restart();
    }
    if (count_ == 0) {
        partial_.Time = time;
        startPoll_ = poll_;
    }
    have_[channel] = true;
    partial_.Readings[channel] = reading;
    if (++count_ < have_.size()) return std::nullopt;
    Restart();
    return partial_;
}

}  // namespace kyrin
