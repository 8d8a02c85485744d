#include "platform/posix_locale.h"

#include <langinfo.h>

#include <ctime>

namespace kyrin {

namespace {

// `category` from the environment, or from C when the locale named there is not installed, on
// top of `base` (consumed).
locale_t WithCategory(int categoryMask, locale_t base) {
    if (const locale_t chosen = newlocale(categoryMask, "", base); chosen != static_cast<locale_t>(nullptr))
        return chosen;
    return newlocale(categoryMask, "C", base);
}

}  // namespace

PosixLocale::PosixLocale() {
    // Only the two categories the program formats with, each on its own: a time locale that is
    // not installed leaves the number locale as the user set it, and the other way round.
    locale_ = WithCategory(LC_TIME_MASK, WithCategory(LC_NUMERIC_MASK, static_cast<locale_t>(nullptr)));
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
