#include "platform/locale.h"

#include <ctime>

#include "base/number_format.h"

namespace kyrin {
namespace {

std::string FormatNow(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    const size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

}  // namespace

std::string Locale::GeneralNumberText(double value) {
    return GeneralDecimalText(static_cast<float>(value), DecimalSeparator());
}

std::string Locale::CurrentDateText() {
    return FormatNow("%m/%d/%y");
}

std::string Locale::CurrentTimeText() {
    return FormatNow("%H:%M:%S");
}

}  // namespace kyrin
