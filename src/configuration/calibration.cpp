/*
 * Turns typed calibration values into register counts, turns read-backs into text, and sends the
 * built-in calibration commands. PlanManualUpdate only computes: it parses the text, holds the
 * number inside HeldLimits, rounds it to a count and prepares the texts for the box, leaving the
 * write of the planned word to its caller. FieldCounts supplies the field's range both for those
 * limits and for the final clamp of the count.
 */
#include "configuration/calibration.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/conversions.h"
#include "base/number_format.h"

namespace kyrin {
namespace {

// Also refuses negative scales, which would swap the lower and upper limits in HeldLimits.
bool UsableScale(float scale) {
    return std::isfinite(scale) && scale > 0.0f;
}

}  // namespace

CountRange FieldCounts(const RegisterEntry& entry) {
    // Holding the width to 1..16 keeps the shifts below valid. A 14-bit two's complement field
    // gives -8192..8191, a 12-bit unsigned one 0..4095.
    const int bits = std::clamp<int>(entry.ReadLen, 1, 16);
    if (entry.TwosCompl) return {-(1 << (bits - 1)), (1 << (bits - 1)) - 1};
    return {0, (1 << bits) - 1};
}

EntryLimits HeldLimits(const CalibrationRow& row, const RegisterEntry& entry) {
    if (!UsableScale(entry.RegScale)) return {row.lower, row.upper};
    const CountRange counts = FieldCounts(entry);
    const double scale = entry.RegScale;
    return {std::max(row.lower, counts.lowest * scale), std::min(row.upper, counts.highest * scale)};
}

ManualUpdate PlanManualUpdate(const CalibrationRow& row, const RegisterEntry& entry, std::string_view text,
                              char decimalSeparator) {
    // `corrected` stays empty while the typed number stands, which tells the caller to leave the
    // box's text alone.
    ManualUpdate plan{};
    double number = 0.0;
    // The boxes show the locale's separator, so number entry takes it beside the period.
    if (const std::optional<double> entered = EntryNumber(text, decimalSeparator)) {
        number = *entered;
    } else {
        plan.corrected = "0";
    }
    const EntryLimits limits = HeldLimits(row, entry);
    if (number < limits.lower) {
        number = limits.lower;
        plan.corrected = PlainNumberText(number, decimalSeparator);
    }
    if (number > limits.upper) {
        number = limits.upper;
        plan.corrected = PlainNumberText(number, decimalSeparator);
    }

    const double scale = entry.RegScale;
    // A row without a usable scale (a table changed at run time) writes 0 rather than an
    // undefined count; the clamp keeps every count inside the field.
    const double quotient = UsableScale(entry.RegScale) ? RoundHalfEven(number / scale) : 0.0;
    const CountRange counts = FieldCounts(entry);
    // The clamp works on doubles and comes before the cast, because converting a double outside
    // the int32_t range is undefined.
    plan.word = static_cast<int32_t>(
        std::clamp(quotient, static_cast<double>(counts.lowest), static_cast<double>(counts.highest)));

    // The echo is computed from the count, not from the typed number, so it shows what the
    // register can hold: at a scale of 0.5, 100.3 becomes count 201 and is echoed as 100.5.
    const double echo = scale * plan.word;
    plan.echo = row.echo == EchoFormat::FourDecimals ? FormatNumber(echo, "0.0000", decimalSeparator)
                                                     : PlainNumberText(echo, decimalSeparator);
    return plan;
}

std::string ReadBackText(float scaled, char decimalSeparator) {
    return FormatNumber(static_cast<double>(scaled), "0.###", decimalSeparator);
}

std::array<CalibrationReading, 12> ReadCalibrationRegisters(const RegisterUpdate& update,
                                                            char decimalSeparator) {
    std::array<CalibrationReading, 12> shown;
    for (size_t i = 0; i < CalibrationRows.size(); ++i) {
        const RegisterReading read = update.registers.ReadRegister(CalibrationRows[i].row);
        shown[i] = {ReadBackText(read.Scaled, decimalSeparator), WordToHex(read.Value)};
    }
    return shown;
}

// A command with a waitMs of 0 gets no waiting time here; the caller has to let the sensor finish.
void RunCalibrationCommand(const RegisterUpdate& update, CalibrationCommand command) {
    update.WriteAndWait(COMMAND, command.word, command.waitMs);
}

std::string CountdownCaption(int step) {
    return std::string(InProgressCaption) + "  " + std::to_string(PrecisionNullSteps - 1 - step);
}

}  // namespace kyrin
