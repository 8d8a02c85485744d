#pragma once

#include <string>

namespace kyrin {

/// What the program takes from the user's locale.
class Locale {
  public:
    virtual ~Locale() = default;
    /// '.' or ',' as a rule.
    virtual char DecimalSeparator() = 0;
    /// `value` in the locale's general number format (1.2 gives "1.2" or "1,2").
    virtual std::string GeneralNumberText(double value);
    /// Today's date in the locale's short date format.
    virtual std::string CurrentDateText();
    /// The current time of day in the locale's time format.
    virtual std::string CurrentTimeText();
};

/// The C locale: a decimal point, dates as 12/22/26 and times as 13:05:09.
class CLocale final : public Locale {
  public:
    char DecimalSeparator() override { return '.'; }
};

}  // namespace kyrin
