#pragma once

namespace kyrin {

/// The platform's request that this process may reach the I/O ports directly.
class PortAccess {
  public:
    virtual ~PortAccess() = default;
    /// True when access was granted.
    virtual bool RequestPortAccess() = 0;
};

/// Linux: the ppdev port I/O opens and claims its device when it is first used, so nothing is
/// needed up front and the request always succeeds.
class LinuxPortAccess final : public PortAccess {
  public:
    bool RequestPortAccess() override { return true; }
};

}  // namespace kyrin
