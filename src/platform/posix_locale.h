#pragma once

#include <locale.h>

#include <string>

#include "platform/locale.h"

namespace kyrin {

/// The user's locale as the C library knows it: numbers as LC_NUMERIC, dates and times as LC_TIME
/// (each falling back to LC_ALL and LANG as usual). A locale that is not installed counts as C.
class PosixLocale final : public Locale {
  public:
    PosixLocale();
    ~PosixLocale() override;
    PosixLocale(const PosixLocale&) = delete;
    PosixLocale& operator=(const PosixLocale&) = delete;

    char DecimalSeparator() override;
    std::string CurrentDateText() override;  // strftime's %x
    std::string CurrentTimeText() override;  // strftime's %X

  private:
    std::string FormatNow(const char* format);

    locale_t locale_;
};

}  // namespace kyrin
