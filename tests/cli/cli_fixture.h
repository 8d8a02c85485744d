#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "sim/simulation.h"

namespace kyrin::cli {

/// What one run of kyrin-cli in this process gave.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

/// Runs kyrin-cli in this process; `prepare` gets the simulated devices before any traffic.
/// With `errBuffer`, standard error goes there and Outcome::err stays empty.
inline Outcome RunInProcess(const std::vector<std::string>& args,
                            const std::function<void(Simulation&)>& prepare = {},
                            std::streambuf* errBuffer = nullptr) {
    std::ostringstream out, errText;
    std::ostream err(errBuffer ? errBuffer : errText.rdbuf());
    Outcome o;
    o.status = RunCli(args, out, err, false, prepare);
    o.out = out.str();
    o.err = errBuffer ? "" : errText.str();
    return o;
}

/// A test that runs in a fresh, empty current directory of its own (so no CommPort.cfg of the
/// build tree is read), removed afterwards.
class InEmptyDirectory : public ::testing::Test {
  protected:
    explicit InEmptyDirectory(const std::string& name)
        : dir_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()))) {}
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }

    static std::string Read(const std::filesystem::path& p) {
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }

    std::filesystem::path previous_;
    std::filesystem::path dir_;
};

/// An empty directory of its own with the simulated card's round trip at 250 us, as a
/// high-speed card has it.
class InEmptyDirectoryWithCardRoundTrip : public InEmptyDirectory {
  protected:
    using InEmptyDirectory::InEmptyDirectory;
    void SetUp() override {
        InEmptyDirectory::SetUp();
        setenv("KYRIN_SIM_ROUND_TRIP_US", "250", 1);
    }
    void TearDown() override {
        unsetenv("KYRIN_SIM_ROUND_TRIP_US");
        InEmptyDirectory::TearDown();
    }
};

}  // namespace kyrin::cli
