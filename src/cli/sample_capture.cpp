#include "cli/sample_capture.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "configuration/operational_control.h"
#include "program/context.h"
#include "registers/gyro_scale.h"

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

SampleCapture::SampleCapture(CommandRun& run, std::function<bool()> stop)
    : run_(run), stop_(std::move(stop)) {
    Context& ctx = run.ctx;
    SETGYROSCALES(ctx.Registers, ctx.LastRead, ctx.Table);
    ctx.Registers.ReadRegister(SMPL_PRD);
    period_ = 1.0 / RateFromWord(ctx.LastRead.Value);
    for (int16_t row = SUPPLY_OUT; row <= AUX_ADC; ++row) rows_.push_back(row);
    capture_.emplace(ctx.Table, ctx.Spi, ctx.services.clock, rows_, period_);
}

bool SampleCapture::Stopped() const {
    return stop_ && stop_();
}

std::optional<CapturedSample> SampleCapture::Next() {
    if (run_.messages.failed || Stopped() || quiet_) return std::nullopt;
    // A quiet second (or a few periods of a slow sensor) means no new data is coming.
    const double wait = std::max(1.0, 4.0 * period_);
    std::optional<CapturedSample> sample =
        capture_->Next(wait, [&] { return run_.messages.failed || Stopped(); });
    if (!sample && !run_.messages.failed && !Stopped()) {
        quiet_ = true;
        run_.err << "kyrin-cli: no new sample from the sensor in " << FixedText(wait, 1) << " s\n";
    }
    return sample;
}

int SampleCapture::Status() const {
    if (run_.messages.failed || quiet_) return ExitFailed;
    return Stopped() ? ExitInterrupted : ExitOk;
}

void SampleCapture::PrintSummary() const {
    const CaptureSummary s = capture_->Summary();
    run_.err << "kyrin-cli: samples kept " << s.Kept << ", missed " << s.Missed << ", duplicates "
             << s.Duplicates << "; mean rate " << FixedText(s.MeanRate, 2) << " samples/s, spread "
             << FixedText(s.RateSpread, 2) << " samples/s\n";
}

}  // namespace kyrin::cli
