// The locale kyrin-cli log writes its files in: the user's LC_NUMERIC and LC_TIME.
#include "platform/posix_locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

#include "datalog/datalog_settings.h"

namespace kyrin {
namespace {

// Sets LC_ALL for one test and puts back what was there.
class ScopedLcAll {
  public:
    explicit ScopedLcAll(const char* value) {
        if (const char* old = std::getenv("LC_ALL")) previous_ = old;
        ::setenv("LC_ALL", value, 1);
    }
    ~ScopedLcAll() {
        if (previous_)
            ::setenv("LC_ALL", previous_->c_str(), 1);
        else
            ::unsetenv("LC_ALL");
    }

  private:
    std::optional<std::string> previous_;
};

TEST(PosixLocale, CLocaleAndLocalesThatAreNotInstalledWriteCsvFiles) {
    for (const char* name : {"C", "xx_NOWHERE.UTF-8"}) {
        SCOPED_TRACE(name);
        ScopedLcAll lcAll(name);
        PosixLocale locale;
        EXPECT_EQ(locale.DecimalSeparator(), '.');
        EXPECT_EQ(locale.GeneralNumberText(1.2), "1.2");
        EXPECT_EQ(DatalogFormatFor(locale).extension, ".csv");
        EXPECT_TRUE(std::regex_match(locale.CurrentDateText(), std::regex(R"(\d\d/\d\d/\d\d)")))
            << locale.CurrentDateText();
        EXPECT_TRUE(std::regex_match(locale.CurrentTimeText(), std::regex(R"(\d\d:\d\d:\d\d)")))
            << locale.CurrentTimeText();
    }
}

}  // namespace
}  // namespace kyrin
