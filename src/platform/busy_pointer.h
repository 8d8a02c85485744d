#pragma once

namespace kyrin {

/// The screen-wide hourglass pointer, shown during long blocking work.
class BusyPointer {
  public:
    virtual ~BusyPointer() = default;
    virtual void SetBusy(bool busy) = 0;
};

/// For programs without windows.
class NoBusyPointer final : public BusyPointer {
  public:
    void SetBusy(bool) override {}
};

}  // namespace kyrin
