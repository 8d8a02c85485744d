// The command runner in process, where the simulated devices can be given faults.
#include "cli/cli_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "sim/simulation.h"

namespace kyrin::cli {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs in an empty directory, so no CommPort.cfg of the build tree is read.
class CliRun : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("kyrin_cli_run_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }

    static Outcome Run(const std::vector<std::string>& args,
                       const std::function<void(Simulation&)>& prepare) {
        std::ostringstream out, err;
        Outcome o;
        o.status = RunCli(args, out, err, false, prepare);
        o.out = out.str();
        o.err = err.str();
        return o;
    }

  private:
    fs::path previous_;
    fs::path dir_;
};

TEST_F(CliRun, PrintsNothingTheLinkFailedToDeliver) {
    // The card takes the revision, static-bits and word-delay commands of the set-up and one
    // register access; the next access fails.
    const auto unplugAfterOneAccess = [](Simulation& sim) { sim.card.UnplugAfterCommands(4); };
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{"read", "PROD_ID", "SMPL_PRD", "REV"}, "PROD_ID\t27125\t27125\t0x69F5\t0\n"},
        {{"write", "SMPL_PRD", "5"}, ""},  // the write went through; its read-back did not
        {{"list"}, ""},
        {{"stream", "--count", "2"}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--simulate", "--interface", "usb"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args.front());
        const Outcome o = Run(args, unplugAfterOneAccess);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, c.out);
        EXPECT_TRUE(o.err.starts_with("kyrin-cli: Error Writing SPI\n")) << o.err;
    }
}

}  // namespace
}  // namespace kyrin::cli
