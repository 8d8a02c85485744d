#include "configuration/magnetometer_calibration.h"

#include <algorithm>
#include <cmath>

#include "base/conversions.h"
#include "base/number_format.h"
#include "configuration/calibration.h"

namespace kyrin {

namespace {

const CalibrationRow& CalibrationRowOf(int16_t row) {
    return *std::find_if(CalibrationRows.begin(), CalibrationRows.end(),
                         [row](const CalibrationRow& r) { return r.row == row; });
}

// `value` in counts of `row`, rounded half to even, held inside the row's entry limits.
int32_t HeldCount(int16_t row, double value, const RegisterTable& table, bool& clamped) {
    const RegisterEntry& entry = *table.Row(row);
    const EntryLimits limits = HeldLimits(CalibrationRowOf(row), entry);
    const double held = std::clamp(value, limits.lower, limits.upper);
    if (held != value) clamped = true;
    return static_cast<int32_t>(std::nearbyint(held / static_cast<double>(entry.RegScale)));
}

// What undoes the held correction: raw = output / gain + offset per axis. False when a held
// soft-iron word is 0.
bool UndoOfHeld(const MagnetometerWords& held, const RegisterTable& table, FieldVector& offset,
                FieldVector& gain) {
    for (size_t i = 0; i < 3; ++i) {
        if (held.softIron[i] == 0) return false;
        offset[i] = held.hardIron[i] * static_cast<double>(table.Row(HardIronRows[i])->RegScale);
        gain[i] = static_cast<double>(held.softIron[i]) / SoftIronUnity;
    }
    return true;
}

FieldVector Undone(const FieldVector& output, const FieldVector& offset, const FieldVector& gain) {
    FieldVector raw{};
    for (size_t i = 0; i < 3; ++i) raw[i] = output[i] / gain[i] + offset[i];
    return raw;
}

}  // namespace

MagnetometerWords ReadMagnetometerWords(const RegisterUpdate& update) {
    MagnetometerWords words;
    for (size_t i = 0; i < 3; ++i) words.hardIron[i] = update.Read(HardIronRows[i]);
    for (size_t i = 0; i < 3; ++i) words.softIron[i] = update.Read(SoftIronRows[i]);
    return words;
}

MagnetometerWords WriteMagnetometerWords(const RegisterUpdate& update, const MagnetometerWords& words) {
    MagnetometerWords held;
    for (size_t i = 0; i < 3; ++i)
        held.hardIron[i] = update.WriteAndReadBack(HardIronRows[i], words.hardIron[i], ManualUpdateWaitMs);
    for (size_t i = 0; i < 3; ++i)
        held.softIron[i] = update.WriteAndReadBack(SoftIronRows[i], words.softIron[i], ManualUpdateWaitMs);
    return held;
}

std::optional<std::vector<FieldVector>> RawField(std::span<const FieldVector> outputs,
                                                 const MagnetometerWords& held, const RegisterTable& table) {
    FieldVector offset{};
    FieldVector gain{};
    if (!UndoOfHeld(held, table, offset, gain)) return std::nullopt;
    std::vector<FieldVector> raw(outputs.size());
    for (size_t k = 0; k < outputs.size(); ++k) raw[k] = Undone(outputs[k], offset, gain);
    return raw;
}

CaptureCoverage::CaptureCoverage(const MagnetometerWords& held, const RegisterTable& table)
    : undoable_(UndoOfHeld(held, table, offset_, gain_)) {}

void CaptureCoverage::Follow(std::span<const FieldVector> outputs) {
    if (!undoable_) return;
    std::vector<FieldVector> raw;
    raw.reserve(outputs.size() - std::min(taken_, outputs.size()));
    for (; taken_ < outputs.size(); ++taken_) raw.push_back(Undone(outputs[taken_], offset_, gain_));
    raw_.Take(raw);
}

DirectionCoverage CaptureCoverage::Progress() {
    return undoable_ ? raw_.Progress() : DirectionCoverage{};
}

DirectionCoverage CaptureCoverage::Coverage() {
    return undoable_ ? raw_.Coverage() : DirectionCoverage{};
}

const std::vector<FieldVector>* CaptureCoverage::Raw() const {
    return undoable_ ? &raw_.Samples() : nullptr;
}

CorrectionWords WordsForFit(const EllipsoidFit& fit, const RegisterTable& table) {
    CorrectionWords result;
    for (size_t i = 0; i < 3; ++i) {
        result.words.hardIron[i] = HeldCount(HardIronRows[i], fit.offset[i], table, result.clamped);
        result.words.softIron[i] =
            HeldCount(SoftIronRows[i], fit.scale[i] * SoftIronUnity, table, result.clamped);
    }
    return result;
}

MagnetometerCalibration CalibrateMagnetometer(std::span<const FieldVector> outputs,
                                              const MagnetometerWords& held, const RegisterTable& table) {
    MagnetometerCalibration result;
    const std::optional<std::vector<FieldVector>> raw = RawField(outputs, held, table);
    if (!raw) {
        result.refusal = "a soft-iron correction of 0 is held: the magnetometer reads 0 whatever it senses";
        return result;
    }
    result.coverage = CoverageAroundBox(*raw);
    if (result.coverage.still) {
        result.refusal =
            "the field hardly changed: turn the sensor through every orientation while it captures";
        return result;
    }
    if (!result.coverage.Sufficient()) {
        result.refusal = "too little of the sphere covered (" + std::to_string(result.coverage.visited) +
                         " of " + std::to_string(CoverageBins) + " directions); turn the sensor toward " +
                         result.coverage.MissingDirections();
        return result;
    }
    std::string why;
    result.fit = FitAxisAlignedEllipsoid(*raw, &why);
    if (!result.fit) {
        result.refusal = why;
        return result;
    }
    result.correction = WordsForFit(*result.fit, table);
    return result;
}

std::string FitReport(const MagnetometerCalibration& cal, const MagnetometerWords& held) {
    if (!cal.fit) return {};
    const EllipsoidFit& fit = *cal.fit;
    std::string text = "axis\toffset mG\tscale\tHIF\tSIF\tHIF held\tSIF held\n";
    for (size_t i = 0; i < 3; ++i)
        text += std::string(1, "XYZ"[i]) + '\t' + FixedText(fit.offset[i], 2) + '\t' +
                FixedText(fit.scale[i], 4) + '\t' + WordToHex(cal.correction.words.hardIron[i]) + '\t' +
                WordToHex(cal.correction.words.softIron[i]) + '\t' + WordToHex(held.hardIron[i]) + '\t' +
                WordToHex(held.softIron[i]) + '\n';
    text += "field strength\t" + FixedText(fit.fieldStrength, 2) + " mG\n";
    text += "spread before\t" + FixedText(fit.spreadBefore, 2) + " %\n";
    text += "spread after\t" + FixedText(fit.spreadAfter, 2) + " %\n";
    text += "coverage\t" + std::to_string(cal.coverage.visited) + " of " + std::to_string(CoverageBins) +
            " directions\n";
    text += "samples\t" + std::to_string(fit.samplesUsed) + " (" + std::to_string(fit.samplesRejected) +
            " left out)\n";
    return text;
}

bool CorrectionImproved(double spreadBeforePercent, double spreadAfterPercent) {
    return spreadAfterPercent < spreadBeforePercent;
}

std::string ModelMismatchMessage(double spreadBeforePercent, double spreadAfterPercent) {
    return "the field strength did not steady (spread " + FixedText(spreadBeforePercent, 2) + " % before, " +
           FixedText(spreadAfterPercent, 2) +
           " % after): the correction model does not match this sensor; the words held before were "
           "written back";
}

}  // namespace kyrin
