#pragma once

#include <cstdint>

#include "datalog/datalog_run.h"

namespace kyrin::test {

/// A datalog run's hooks for a test that only wants the files: no progress, no event passes, no
/// cancel press.
class NoEvents final : public DatalogRunHooks {
  public:
    void ShowFileNumber(int64_t) override {}
    void DoEvents() override {}
    bool EndRequested() override { return false; }
};

}  // namespace kyrin::test
