// The locale kyrin-cli log writes its files in: the user's LC_NUMERIC and LC_TIME.
#include "platform/posix_locale.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>

#include "datalog/datalog_settings.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace kyrin {
namespace {

// Sets (or, with nullptr, removes) one environment variable for one test and puts back what
// was there.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (previous_)
            ::setenv(name_, previous_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> previous_;
};

class ScopedLcAll : public ScopedVariable {
  public:
    explicit ScopedLcAll(const char* value) : ScopedVariable("LC_ALL", value) {}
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

// A German locale compiled for this test alone (localedef into a temporary LOCPATH), beside a
// locale that is not installed: each category keeps what the user set for it.
TEST(PosixLocale, ALocaleThatIsNotInstalledLeavesTheOtherCategoryAsSet) {
    namespace fs = std::filesystem;
    const fs::path locales = fs::temp_directory_path() / ("kyrin_posix_locales_" + std::to_string(getpid()));
    fs::create_directories(locales);
    const std::string build =
        "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(build.c_str()), 0) << "localedef could not build de_DE.UTF-8";
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan::ScopedDisabler localePathCopy;  // glibc's newlocale keeps a copy of LOCPATH for good
#endif
        ScopedVariable path("LOCPATH", locales.c_str());
        ScopedLcAll noAll(nullptr);
        {
            ScopedVariable numeric("LC_NUMERIC", "de_DE.UTF-8");
            ScopedVariable time("LC_TIME", "xx_NOWHERE.UTF-8");
            PosixLocale locale;
            EXPECT_EQ(locale.DecimalSeparator(), ',');
            EXPECT_EQ(DatalogFormatFor(locale).extension, ".txt");
            EXPECT_TRUE(std::regex_match(locale.CurrentDateText(), std::regex(R"(\d\d/\d\d/\d\d)")))
                << locale.CurrentDateText();
        }
        {
            ScopedVariable numeric("LC_NUMERIC", "xx_NOWHERE.UTF-8");
            ScopedVariable time("LC_TIME", "de_DE.UTF-8");
            PosixLocale locale;
            EXPECT_EQ(locale.DecimalSeparator(), '.');
            EXPECT_TRUE(std::regex_match(locale.CurrentDateText(), std::regex(R"(\d\d\.\d\d\.\d{4})")))
                << locale.CurrentDateText();
        }
    }
    fs::remove_all(locales);
}

}  // namespace
}  // namespace kyrin
