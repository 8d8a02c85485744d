#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kyrin {
class Context;

/// What the register window waits after a write before it reads the register back, in ms.
inline constexpr float ReadBackDelayMs = 50.0f;
/// What the register window's "Update Flash" waits for the sensor to store its configuration.
inline constexpr float FlashWaitMs = 250.0f;

/// Reads SENS_AVG for the gyroscope scales when `rows` hold a gyroscope output, so the scaled
/// values that follow are in the range the sensor is set to.
void UpdateGyroScalesFor(Context& ctx, std::span<const int16_t> rows);

/// The register listing (configuration/register_listing.h) with the gyroscope scales of the
/// sensor's range.
std::string CurrentRegisterListing(Context& ctx, char decimalSeparator);

}  // namespace kyrin
