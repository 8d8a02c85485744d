// The command runner in process, where the simulated devices can be given faults.
#include "cli/cli_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "sim/simulation.h"

namespace kyrin::cli {
namespace {

namespace fs = std::filesystem;

// Runs in an empty directory, so no CommPort.cfg of the build tree is read.
class CliRun : public InEmptyDirectory {
  protected:
    CliRun() : InEmptyDirectory("kyrin_cli_run") {}
    static Outcome Run(const std::vector<std::string>& args,
                       const std::function<void(Simulation&)>& prepare) {
        return RunInProcess(args, prepare);
    }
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
