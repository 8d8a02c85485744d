#include "cli/sample_capture.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <charconv>

#include "cli/interrupt_stop.h"
#include "datalog/channel_names.h"
#include "datalog/datalog_channels.h"
#include "platform/deadline_delay.h"
#include "program/context.h"

namespace kyrin::cli {

namespace {

std::string FixedText(double value, int decimals) {
    std::array<char, 64> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                         std::chars_format::fixed, decimals);
    return ec == std::errc() ? std::string(buffer.data(), end) : std::string("0");
}

}  // namespace

std::string SecondsText(double seconds) {
    return FixedText(seconds, 6);
}

std::optional<std::string> ApplyEverySample(const std::string&, CliOptions& o) {
    o.everySample = true;
    return std::nullopt;
}

std::optional<std::string> ApplyChannelList(const std::string& text, CliOptions& o) {
    std::string_view unknown;
    if (!ChannelsNamed(text, unknown))
        return "--channels needs channel labels (\"X Gyro\") or constant names (XGYRO_OUT), comma-separated, "
               "or all; not \"" +
               text + "\"";
    o.channels = text;
    return std::nullopt;
}

std::vector<int16_t> ChannelRows(const ChannelSelection& channels) {
    std::vector<int16_t> rows;
    for (const DatalogChannel& c : DatalogChannels)
        if (channels[static_cast<size_t>(c.row)]) rows.push_back(c.row);
    return rows;
}

std::vector<int16_t> StreamRows(const CliOptions& o) {
    std::string_view unknown;
    if (o.channels) return ChannelRows(*ChannelsNamed(*o.channels, unknown));  // checked when parsed
    std::vector<int16_t> rows;
    for (int16_t row = SUPPLY_OUT; row <= AUX_ADC; ++row) rows.push_back(row);
    return rows;
}

SampleCapture::SampleCapture(CommandRun& run, std::span<const int16_t> rows, std::function<bool()> stop)
    : run_(run),
      rows_(rows.begin(), rows.end()),
      stop_(std::move(stop)),
      handedOut_(1.0),
      queue_(QueueLength) {
    capture_.emplace(
        run.ctx, rows_, true, [&run] { return run.messages.failed.load(); },
        [this] { return ending_ || Stopped(); }, DeadlineDelay::SleepOnSteadyClock);
    handedOut_ = CaptureTally(capture_->PeriodSeconds());
    thread_ = std::thread([this] { Capture(); });
}

SampleCapture::~SampleCapture() {
    EndCapture();
}

void SampleCapture::Capture() {
    // Signals are the main thread's to take: they end the command, not a poll.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    while (true) {
        std::optional<CapturedSample> sample = capture_->Next();
        std::unique_lock lock(mutex_);
        if (sample) changed_.wait(lock, [this] { return count_ < queue_.size() || ending_; });
        if (!sample || ending_) {
            captureEnded_ = true;
            changed_.notify_all();
            return;
        }
        queue_[(head_ + count_) % queue_.size()] = std::move(*sample);
        ++count_;
        changed_.notify_all();
    }
}

void SampleCapture::EndCapture() {
    if (!thread_.joinable()) return;
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool SampleCapture::Stopped() const {
    return stop_ && stop_();
}

std::optional<CapturedSample> SampleCapture::Next() {
    // A stop ends the run at once, as the samples the capture has taken beyond come after it.
    if (Stopped()) {
        stopped_ = true;
        EndCapture();
        return std::nullopt;
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return count_ > 0 || captureEnded_; });
    if (count_ == 0) {
        lock.unlock();
        EndCapture();
        stopped_ = capture_->End() == CaptureEnd::Stopped;
        if (capture_->End() == CaptureEnd::Quiet)
            run_.messages.Write("kyrin-cli: no new sample from the sensor in " +
                                FixedText(capture_->QuietSeconds(), 1) + " s\n");
        return std::nullopt;
    }
    CapturedSample sample = std::move(queue_[head_]);
    head_ = (head_ + 1) % queue_.size();
    --count_;
    lock.unlock();
    changed_.notify_all();
    handedOut_.Record(sample.Time, true);
    return sample;
}

int SampleCapture::Status() const {
    if (stopped_) return InterruptStop::ExitStatus();
    switch (capture_->End()) {
        case CaptureEnd::LinkFailed:
        case CaptureEnd::Quiet:
            return ExitFailed;
        case CaptureEnd::Stopped:
        case CaptureEnd::Running:
            break;
    }
    return ExitOk;
}

void SampleCapture::PrintSummary() {
    EndCapture();
    const CaptureSummary s = handedOut_.Summary();
    run_.err << "kyrin-cli: samples kept " << s.Kept << ", missed " << s.Missed << ", duplicates "
             << s.Duplicates << "; mean rate " << FixedText(s.MeanRate, 2) << " samples/s, spread "
             << FixedText(s.RateSpread, 2) << " samples/s\n";
}

}  // namespace kyrin::cli
