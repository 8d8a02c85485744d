#include "cli/sample_capture.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "cli/interrupt_stop.h"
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

SampleCapture::SampleCapture(CommandRun& run, std::function<bool()> stop) : run_(run) {
    for (int16_t row = SUPPLY_OUT; row <= AUX_ADC; ++row) rows_.push_back(row);
    capture_.emplace(
        run.ctx, rows_, true, [&run] { return run.messages.failed; }, std::move(stop));
}

std::optional<CapturedSample> SampleCapture::Next() {
    std::optional<CapturedSample> sample = capture_->Next();
    if (!sample && capture_->End() == CaptureEnd::Quiet)
        run_.err << "kyrin-cli: no new sample from the sensor in " << FixedText(capture_->QuietSeconds(), 1)
                 << " s\n";
    return sample;
}

int SampleCapture::Status() const {
    switch (capture_->End()) {
        case CaptureEnd::LinkFailed:
        case CaptureEnd::Quiet:
            return ExitFailed;
        case CaptureEnd::Stopped:
            return InterruptStop::ExitStatus();
        case CaptureEnd::Running:
            break;
    }
    return ExitOk;
}

void SampleCapture::PrintSummary() const {
    const CaptureSummary s = capture_->Summary();
    run_.err << "kyrin-cli: samples kept " << s.Kept << ", missed " << s.Missed << ", duplicates "
             << s.Duplicates << "; mean rate " << FixedText(s.MeanRate, 2) << " samples/s, spread "
             << FixedText(s.RateSpread, 2) << " samples/s\n";
}

}  // namespace kyrin::cli
