#include "platform/posix_locale.h"

#include <langinfo.h>

#include <ctime>

namespace kyrin {

PosixLocale::PosixLocale() {
    // Only the two categories the program formats with; the empty name means "from the environment".
    locale_ = newlocale(LC_NUMERIC_MASK | LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (locale_ == static_cast<locale_t>(nullptr))
        locale_ = newlocale(LC_NUMERIC_MASK | LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
}

PosixLocale::~PosixLocale() {
    if (locale_ != static_cast<locale_t>(nullptr)) freelocale(locale_);
}

char PosixLocale::DecimalSeparator() {
    const char* radix = nl_langinfo_l(RADIXCHAR, locale_);
    return radix != nullptr && radix[0] == ',' ? ',' : '.';
}

std::string PosixLocale::FormatNow(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[128];
    const size_t n = strftime_l(text, sizeof text, format, &local, locale_);
    return std::string(text, n);
}

std::string PosixLocale::CurrentDateText() {
    return FormatNow("%x");
}

std::string PosixLocale::CurrentTimeText() {
    return FormatNow("%X");
}

}  // namespace kyrin
