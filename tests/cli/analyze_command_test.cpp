// kyrin-cli analyze in process, on files that kyrin-cli log wrote or that a test lays down.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "cli/cli_run.h"

namespace kyrin::cli {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Split(const std::string& text, char at) {
    std::vector<std::string> parts;
    std::istringstream s(text);
    for (std::string part; std::getline(s, part, at);) parts.push_back(part);
    return parts;
}

class AnalyzeCommand : public InEmptyDirectory {
  protected:
    AnalyzeCommand() : InEmptyDirectory("kyrin_cli_analyze") {}
    static Outcome Run(const std::vector<std::string>& args) { return RunInProcess(args); }
    // A file of the datalog layout: X Gyro alternating between two values, 100 samples in 1 s.
    static void WriteSmallFile(const std::string& name) {
        std::ofstream f(name, std::ios::binary);
        f << "File Name," << name << "\r\nDate,12/22/26\r\nTime,10:00:00\r\nBegin Seconds,100\r\n"
          << "End Seconds,101\r\n \r\nSample #,XgND,X Gryo,\r\n";
        for (int i = 1; i <= 100; ++i) f << i << ",1," << (i % 2 ? "0.5" : "-0.5") << ",\r\n";
    }
};

TEST_F(AnalyzeCommand, AnalysesWhatLogWroteWithATableAndTwoPlots) {
    const Outcome log = Run({"--simulate", "log", "--samples", "4000", "--channels", "X Gyro,Y Gyro,Z Gyro"});
    ASSERT_EQ(log.status, 0) << log.err;

    const Outcome o = Run({"analyze", "DATALOG_1.csv", "--plot", "plots"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(
        o.err,
        "kyrin-cli: DATALOG_1.csv: no time stamps; the sample period is (End Seconds - Begin Seconds) / "
        "samples analysed, and software-paced samples make the figures approximate\n");
    const std::vector<std::string> lines = Split(o.out, '\n');
    ASSERT_EQ(lines.size(), 4u) << o.out;
    EXPECT_TRUE(lines[0].starts_with("file\tchannel\tunit\tsamples\tfresh\tanalysed\tmean\tstddev"));
    const std::vector<std::string> names{"X Gryo", "Y Gyro", "Z Gyro"};
    for (size_t i = 0; i < 3; ++i) {
        const std::vector<std::string> f = Split(lines[i + 1], '\t');
        ASSERT_EQ(f.size(), 17u) << lines[i + 1];
        EXPECT_EQ(f[0], "DATALOG_1.csv");
        EXPECT_EQ(f[1], names[i]);
        EXPECT_EQ(f[2], "deg/s");
        EXPECT_EQ(f[3], "4000");
        // The simulated gyroscopes: 0.3 deg/s rms at 819.2 samples per second. On the real clock
        // a busy machine drops samples, which raises the figures, so only their order is held
        // here; the figures themselves are checked on virtual time (analysis_tests).
        const double density = std::stod(f[11]);
        EXPECT_GT(density / (0.3 * std::sqrt(2 / 819.2)), 0.8) << lines[i + 1];
        EXPECT_LT(density / (0.3 * std::sqrt(2 / 819.2)), 2.0) << lines[i + 1];
        EXPECT_GT(std::stod(f[12]), 0.0);  // the band's median
        EXPECT_GT(std::stod(f[13]), 0.0);  // angle random walk
        // Bias instability: a figure, or a bound while the curve still falls at its end.
        EXPECT_GT(std::stod(f[15].starts_with("< ") ? f[15].substr(2) : f[15]), 0.0) << f[15];
    }
    for (const char* plot : {"plots/DATALOG_1.allan.svg", "plots/DATALOG_1.psd.svg"}) {
        const std::string svg = Read(plot);
        EXPECT_TRUE(svg.starts_with("<?xml")) << plot;
        for (const std::string& name : names)
            EXPECT_NE(svg.find(">" + name + " (deg/s)</text>"), std::string::npos);
    }
}

TEST_F(AnalyzeCommand, ReportsEveryFileItCannotUseAndGoesOnWithTheOthers) {
    WriteSmallFile("GOOD_1.csv");
    std::ofstream("NOTES.txt") << "not a datalog\n";
    const Outcome o = Run({"analyze", "missing.csv", "NOTES.txt", "GOOD_1.csv", "--channels", "x gyro,temp"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(
        o.err,
        "kyrin-cli: cannot open missing.csv: No such file or directory\n"
        "kyrin-cli: NOTES.txt: not a datalog file: it does not begin with \"File Name\" and a separator\n"
        "kyrin-cli: GOOD_1.csv has no Temp column\n"
        "kyrin-cli: GOOD_1.csv: no time stamps; the sample period is (End Seconds - Begin Seconds) / "
        "samples analysed, and software-paced samples make the figures approximate\n");
    const std::vector<std::string> lines = Split(o.out, '\n');
    ASSERT_EQ(lines.size(), 2u) << o.out;
    EXPECT_TRUE(
        lines[1].starts_with("GOOD_1.csv\tX Gryo\tdeg/s\t100\t100\t100\t0\t0.502519\t-0.5\t0.5\t0.01\t"))
        << lines[1];
}

TEST_F(AnalyzeCommand, UsageErrorsAndAPlotDirectoryThatCannotBeMade) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    WriteSmallFile("GOOD_1.csv");
    std::ofstream("taken") << "a file";
    const Case cases[] = {
        {{"analyze"}, 2, "kyrin-cli: analyze needs at least one datalog file\nTry 'kyrin-cli --help'.\n"},
        {{"analyze", "GOOD_1.csv", "--channels", "X Gyro,Q"},
         2,
         "kyrin-cli: --channels: unknown channel \"Q\"; give labels (\"X Gyro\"), constant names (XGYRO_OUT) "
         "or "
         "column headings, comma-separated, or all\nTry 'kyrin-cli --help'.\n"},
        {{"analyze", "GOOD_1.csv", "--plot", "taken/plots"},
         1,
         "kyrin-cli: cannot make the plot directory taken/plots: Not a directory\n"},
    };
    for (const Case& c : cases) {
        const Outcome o = Run(c.args);
        EXPECT_EQ(o.status, c.status) << c.args.back();
        EXPECT_EQ(o.err, c.err);
    }
}

}  // namespace
}  // namespace kyrin::cli
