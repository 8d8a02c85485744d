#pragma once

#include <string>

namespace kyrin {

/// What the program takes from the user's locale.
class Locale {
  public:
    virtual ~Locale() = default;
    /// '.' or ',' as a rule.
    virtual char DecimalSeparator() = 0;
};

/// The C locale: a decimal point.
class CLocale final : public Locale {
  public:
    char DecimalSeparator() override { return '.'; }
};

}  // namespace kyrin
