#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/settings.h"
#include "platform/clock.h"
#include "platform/delay_service.h"
#include "platform/locale.h"
#include "readout/connection_status.h"
#include "readout/readout.h"
#include "readout/strip_chart.h"
#include "registers/register_access.h"

namespace kyrin {

/// The readout loop's run state. The Read button's caption shows it ("Read", "STOP").
enum class LoopState { Idle, Looping };

/// What the readout loop asks of the window it runs in. Each call hands over values; the loop
/// keeps nothing in the window for a later call to fetch.
class ReadoutLoopView {
  public:
    virtual ~ReadoutLoopView() = default;
    /// Whether "Loop" is ticked.
    virtual bool LoopTicked() = 0;
    /// The loop's state changed.
    virtual void ShowLoopState(LoopState state) = 0;
    /// Row `row` (1..12) now shows `text`; `supply` is the supply box's colour (Unchanged for the
    /// other rows). Called only when the text changes.
    virtual void ShowRow(int row, const std::string& text, SupplyColour supply) = 0;
    /// Lets pending window events run once; false when the program ended meanwhile.
    virtual bool RunEvents() = 0;
    /// Draws one pass on the three charts: `samples[i]` is the scaled value of row i (1..12).
    virtual void Plot(std::span<const float, ChartSampleCount> samples) = 0;
    /// Shows the status word just read.
    virtual void ShowStatus(int32_t word) = 0;
    /// The loop delay for the pause to come, in milliseconds (read again before every pause).
    virtual float LoopDelayMs() = 0;
    /// A pass has ended, or the loop has: the pass rate may have changed.
    virtual void PassEnded() = 0;
};

/// The main window's readout and its loop, without the window: the press of "Read", one pass
/// (twelve output reads, the charts, the status read) and the loop with its delay between
/// passes. The reads return their readings; the view receives texts and numbers.
class ReadoutLoop {
  public:
    ReadoutLoop(RegisterAccess& registers, const Settings& settings, DelayService& delay, Clock& clock,
                Locale& locale, ReadoutLoopView& view);

    /// The press of "Read": nothing without an interface; with "Loop" ticked it starts an idle
    /// loop or stops a running one (at the top of its next cycle); then events run once and the
    /// readout follows: one pass, or the loop until it is stopped.
    void Press();
    /// "Loop" was unticked: a running loop ends at the top of its next cycle.
    void LoopUnticked();
    /// Reads STATUS and gives its word; nothing without an interface.
    std::optional<int32_t> ReadStatus();

    LoopState State() const { return state_; }
    /// Readout passes per second while the loop runs, once a stretch of a second is measured.
    std::optional<double> PassesPerSecond() const;

  private:
    void ReadData(bool running);
    /// One pass; in the loop the events run once between the reads and the drawing. False
    /// when the program ended meanwhile.
    bool Pass(bool inLoop);
    bool NoInterface() const;
    void SetState(LoopState state);

    RegisterAccess& registers_;
    const Settings& settings_;
    DelayService& delay_;
    Clock& clock_;
    Locale& locale_;
    ReadoutLoopView& view_;

    LoopState state_ = LoopState::Idle;
    bool measuring_ = false;  // the loop runs: the pass rate is measured
    PassRate rate_;
    // The value each row shows (its bits) and the separator its text was written with: a row
    // whose value is unchanged is neither formatted nor shown again.
    struct ShownRow {
        std::optional<uint32_t> bits;
        char separator = 0;
    };
    std::array<ShownRow, ChartSampleCount> shown_{};
};

}  // namespace kyrin
