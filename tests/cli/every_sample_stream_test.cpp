// kyrin-cli stream --every-sample in process, on the simulated sensor (real time, short runs).
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "cli/cli_run.h"
#include "sim/simulation.h"

namespace kyrin::cli {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::istringstream s(text);
    for (std::string part; std::getline(s, part, by);) parts.push_back(part);
    return parts;
}

const std::regex Summary(
    R"(kyrin-cli: samples kept (\d+), missed (\d+), duplicates (\d+); mean rate \d+\.\d\d samples/s, spread \d+\.\d\d samples/s\n)");

// Runs in an empty directory with the simulated card's round trip at 250 us.
class EverySampleStream : public InEmptyDirectoryWithCardRoundTrip {
  protected:
    EverySampleStream() : InEmptyDirectoryWithCardRoundTrip("kyrin_every_sample") {}
    int Run(const std::vector<std::string>& args, std::ostream& out,
            const std::function<void(Simulation&)>& prepare = {}) {
        err.str("");
        return RunCli(args, out, err, false, prepare);
    }
    std::ostringstream err;
};

TEST_F(EverySampleStream, PrintsEachSampleWithItsTimeAndASummary) {
    for (const char* interface : {"parallel", "usb"}) {
        SCOPED_TRACE(interface);
        std::ostringstream out;
        ASSERT_EQ(
            Run({"--simulate", "--interface", interface, "stream", "--every-sample", "--count", "20"}, out),
            0)
            << err.str();
        const std::vector<std::string> lines = Split(out.str(), '\n');
        ASSERT_EQ(lines.size(), 20u);
        double previous = -1.0;
        for (const std::string& line : lines) {
            const std::vector<std::string> fields = Split(line, '\t');
            ASSERT_EQ(fields.size(), 13u) << line;
            EXPECT_EQ(fields[0], "5.00");    // supply
            EXPECT_EQ(fields[10], "25.00");  // temperature
            const double seconds = std::stod(fields[12]);
            EXPECT_GT(seconds, previous);
            previous = seconds;
        }
        EXPECT_EQ(Split(lines[0], '\t')[12], "0.000000");
        std::smatch m;
        const std::string text = err.str();
        ASSERT_TRUE(std::regex_match(text, m, Summary)) << text;
        EXPECT_EQ(m[1], "20");
        EXPECT_EQ(m[3], "0");
    }
}

TEST_F(EverySampleStream, ALinkFailureEndsTheRunAfterTheSamplesReadWhole) {
    // Set-up takes three commands (revision, static bits, word delay), the gyroscope scales
    // and SMPL_PRD one transfer each; then ten polls.
    std::ostringstream out;
    const int status = Run({"--simulate", "--interface", "usb", "stream", "--every-sample"}, out,
                           [](Simulation& sim) { sim.card.UnplugAfterCommands(3 + 2 + 10); });
    EXPECT_EQ(status, 1);
    const std::vector<std::string> errLines = Split(err.str(), '\n');
    ASSERT_EQ(errLines.size(), 2u) << err.str();
    EXPECT_EQ(errLines[0], "kyrin-cli: Error Writing SPI");
    EXPECT_TRUE(std::regex_match(errLines[1] + "\n", Summary)) << errLines[1];
    const std::vector<std::string> lines = Split(out.str(), '\n');
    EXPECT_GE(lines.size(), 1u);
    for (const std::string& line : lines) EXPECT_TRUE(line.starts_with("5.00\t")) << line;
}

// An output that asks for a stop, as Ctrl-C would, once it has taken `lines` lines.
class InterruptingBuffer final : public std::stringbuf {
  public:
    explicit InterruptingBuffer(int lines) : left_(lines) {}

  protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (std::streamsize i = 0; i < n; ++i)
            if (s[i] == '\n' && --left_ == 0) raise(SIGINT);
        return std::stringbuf::xsputn(s, n);
    }

  private:
    int left_;
};

TEST_F(EverySampleStream, AnInterruptEndsTheRunWithItsSummary) {
    InterruptingBuffer buffer(7);
    std::ostream out(&buffer);
    EXPECT_EQ(Run({"--simulate", "stream", "--every-sample"}, out), 130);  // as the shell gives for Ctrl-C
    EXPECT_EQ(Split(buffer.str(), '\n').size(), 7u);
    std::smatch m;
    const std::string text = err.str();
    ASSERT_TRUE(std::regex_match(text, m, Summary)) << text;
    EXPECT_EQ(m[1], "7");
    // The handler in place before is back.
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST_F(EverySampleStream, RefusesADelayAndBelongsToStreamOnly) {
    std::ostringstream out;
    EXPECT_EQ(Run({"--simulate", "stream", "--every-sample", "--delay", "5"}, out), 2);
    EXPECT_NE(err.str().find("--delay cannot be used with --every-sample"), std::string::npos) << err.str();
    EXPECT_EQ(Run({"--simulate", "read", "--every-sample", "PROD_ID"}, out), 2);
    EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace kyrin::cli
