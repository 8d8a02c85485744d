// kyrin-cli log in process, on the simulated sensor, in a fresh directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <streambuf>
#include <string>

#include "cli/cli_fixture.h"
#include "cli/cli_run.h"
#include "sim/simulation.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace kyrin::cli {
namespace {

namespace fs = std::filesystem;

// Raises Ctrl-C when the given line is written to it: with --trace every SPI frame is a line, so
// the interrupt arrives in the middle of a run, as from the keyboard.
class InterruptingBuffer final : public std::streambuf {
  public:
    explicit InterruptingBuffer(int atLine) : atLine_(atLine) {}

  protected:
    // No put area: every character comes through here.
    int overflow(int c) override {
        if (c == '\n' && ++lines_ == atLine_) ::raise(SIGINT);
        return c;
    }

  private:
    int atLine_;
    int lines_ = 0;
};

class LogCommand : public InEmptyDirectory {
  protected:
    LogCommand() : InEmptyDirectory("kyrin_cli_log") {}
    static Outcome Run(const std::vector<std::string>& args,
                       const std::function<void(Simulation&)>& prepare = {},
                       std::streambuf* errBuffer = nullptr) {
        return RunInProcess(args, prepare, errBuffer);
    }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(LogCommand, WritesTheDatalogFilesOfTheWindow) {
    const Outcome o =
        Run({"--simulate", "log", "--samples", "3", "--files", "2", "--channels", "all", "--lsb"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(Names(), (std::vector<std::string>{"DATALOG_1.csv", "DATALOG_2.csv"}));
    const std::string text = Read("DATALOG_2.csv");
    EXPECT_TRUE(text.starts_with("File Name,DATALOG_2.csv\r\nDate,")) << text;
    EXPECT_NE(
        text.find("\r\n \r\nSample #,PvND,Power V,XgND,X Gryo,YgND,Y Gyro,ZgND,Z Gyro,XaND,X acc,YaND,Y "
                  "acc,ZaND,Z acc,XmND,X Magn,YmND,Y Magn,ZmND,Z Mag,TND,Temp,AaND,Aux ADC,\r\n1,"),
        std::string::npos)
        << text;
    EXPECT_EQ(Count(text, "\r\n"), 7u + 3u);
    EXPECT_TRUE(text.ends_with(",\r\n"));
}

TEST_F(LogCommand, ChannelsByLabelOrConstantNameInAnyCase) {
    const Outcome o = Run({"--simulate", "log", "--samples", "1", "--stem", "bench 1", "--channels",
                           "aux_adc, temperature,X GYRO"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(Read("bench 1_1.csv").find("\r\nSample #,XgND,X Gryo,TND,Temp,AaND,Aux ADC,\r\n"),
              std::string::npos);
}

TEST_F(LogCommand, UsageErrorsWriteNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string why;  // standard error holds it
    };
    for (const Case& c : std::vector<Case>{
             {{"--simulate", "log", "--samples", "0"}, "--samples needs"},
             {{"--simulate", "log", "--samples", "2.5"}, "--samples needs"},
             {{"--simulate", "log", "--files", "2000000001"}, "--files needs"},
             {{"--simulate", "log", "--delay", "32001"}, "--delay needs"},
             {{"--simulate", "log", "--channels", "X Gyro,Pressure"}, "--channels needs"},
             {{"--simulate", "log", "extra"}, "takes no argument"},
             {{"--simulate", "log", "--stem", ""}, "--stem \"\" cannot name a file: the file name is empty"},
             {{"--simulate", "log", "--stem", "a/b"},
              "--stem \"a/b\" cannot name a file: a file name cannot hold \"/\""},
             {{"--simulate", "log", "--stem", "what?"}, "cannot hold \"?\""},
             // "_10.csv" after 249 characters passes the longest name; "_1.csv" would not.
             {{"--simulate", "log", "--stem", std::string(249, 's'), "--files", "10"}, "--stem is too long"},
             {{"--simulate", "log", "--every-sample", "--stem", std::string(249, 's')}, "--stem is too long"},
         }) {
        const Outcome o = Run(c.args);
        EXPECT_EQ(o.status, 2) << c.args[2];
        EXPECT_NE(o.err.find("kyrin-cli: " + (c.why.starts_with("--") ? c.why : "")), std::string::npos)
            << o.err;
        EXPECT_NE(o.err.find(c.why), std::string::npos) << o.err;
    }
    EXPECT_TRUE(Names().empty());
}

TEST_F(LogCommand, FilesThatCannotBeCreatedEndWithStatusOneAndTheSystemsReason) {
    std::ofstream("DATALOG_1.csv") << "keep";
    fs::permissions("DATALOG_1.csv", fs::perms(0444));
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    };
    for (const Case& c : std::vector<Case>{
             {{"--simulate", "log", "--dir", "no/such/folder"}, "No such file or directory"},
             {{"--simulate", "log"}, "Permission denied"},
         }) {
        const Outcome o = Run(c.args);
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.err.find(
                      "kyrin-cli: FILE ACCESS ERROR\n  File name = DATALOG_1.csv\n  This file may already be "
                      "open by another application.\n"),
                  std::string::npos)
            << o.err;
        EXPECT_NE(o.err.find("\n  The system reports: " + c.reason + "\n"), std::string::npos) << o.err;
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"DATALOG_1.csv"});
    EXPECT_EQ(Read("DATALOG_1.csv"), "keep");
}

TEST_F(LogCommand, CardUnpluggedMidRunKeepsWhatWasSampled) {
    // Three set-up commands, the gyroscope range read, then one command per register read.
    const auto unplug = [](Simulation& sim) { sim.card.UnplugAfterCommands(4 + 2 * 5); };
    const Outcome o = Run(
        {"--simulate", "--interface", "usb", "log", "--samples", "100", "--channels", "XGYRO_OUT,AUX_ADC"},
        unplug);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("kyrin-cli: "), std::string::npos);
    const std::string text = Read("DATALOG_1.csv");
    EXPECT_NE(text.find("\r\n5,"), std::string::npos) << text;
    EXPECT_EQ(text.find("\r\n6,"), std::string::npos) << text;
    EXPECT_EQ(Names(), std::vector<std::string>{"DATALOG_1.csv"});
}

TEST_F(LogCommand, CtrlCEndsTheRunAndWritesTheFileInProgress) {
    // A trace line per frame, two per read: the gyroscope range, ten samples of file 1, then the
    // interrupt in sample 3 of file 2.
    InterruptingBuffer err(2 * (10 + 3) + 1);
    const Outcome o = Run({"--simulate", "--trace", "log", "--samples", "10", "--files", "3"}, {}, &err);
    EXPECT_EQ(o.status, 130);
    EXPECT_EQ(Names(), (std::vector<std::string>{"DATALOG_1.csv", "DATALOG_2.csv"}));
    EXPECT_EQ(Count(Read("DATALOG_1.csv"), "\r\n"), 7u + 10u);
    EXPECT_EQ(Count(Read("DATALOG_2.csv"), "\r\n"), 7u + 3u);
}

// A German locale compiled for this test alone (localedef into a temporary LOCPATH), so the test
// needs no locale installed on the machine, only the locale sources of Debian's `locales`.
TEST_F(LogCommand, DecimalCommaLocaleWritesTabSeparatedTextFiles) {
    const fs::path locales = fs::temp_directory_path() / ("kyrin_locales_" + std::to_string(getpid()));
    fs::create_directories(locales);
    const std::string build =
        "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(build.c_str()), 0) << "localedef could not build de_DE.UTF-8";
    ::setenv("LOCPATH", locales.c_str(), 1);
    ::setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
    ::setenv("LC_TIME", "de_DE.UTF-8", 1);
    const char* lcAll = std::getenv("LC_ALL");
    const std::string previousLcAll = lcAll ? lcAll : "";
    ::unsetenv("LC_ALL");
    Outcome o;
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan::ScopedDisabler localePathCopy;  // glibc's newlocale keeps a copy of LOCPATH for good
#endif
        o = Run({"--simulate", "log", "--samples", "2", "--channels", "Power Supply,TEMP_OUT"});
    }
    ::unsetenv("LOCPATH");
    ::unsetenv("LC_NUMERIC");
    ::unsetenv("LC_TIME");
    if (lcAll) ::setenv("LC_ALL", previousLcAll.c_str(), 1);
    fs::remove_all(locales);

    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Names(), std::vector<std::string>{"DATALOG_1.txt"});
    const std::string text = Read("DATALOG_1.txt");
    EXPECT_TRUE(text.starts_with("File Name\tDATALOG_1.txt\r\nDate\t")) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(\r\nDate\t\d\d\.\d\d\.\d{4}\r\n)"))) << text;
    EXPECT_NE(text.find("\r\nSample #\tPvND\tPower V\tTND\tTemp\t\r\n"), std::string::npos) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(\r\n1\t[01]\t\d,\d+\t[01]\t[\d,]+\t\r\n)"))) << text;
}

}  // namespace
}  // namespace kyrin::cli
