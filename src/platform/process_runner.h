#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kyrin {

/// Starting another program and waiting for it.
class ProcessRunner {
  public:
    virtual ~ProcessRunner() = default;
    /// Runs `arguments[0]` with the rest as its arguments (no shell in between), waits without
    /// a time limit and returns its exit code; -1 when it could not be started or did not exit.
    virtual int32_t RunAndWait(const std::vector<std::string>& arguments) = 0;
};

/// posix_spawnp + waitpid; the child inherits the environment and the working directory.
class PosixProcessRunner final : public ProcessRunner {
  public:
    int32_t RunAndWait(const std::vector<std::string>& arguments) override;
};

}  // namespace kyrin
