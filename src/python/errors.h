#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace kyrin::python {

/// Base of the module's own errors: kyrin.KyrinError.
class KyrinError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// The adapter could not be made ready, or the link failed during a call: kyrin.AdapterError.
class AdapterFailure : public KyrinError {
  public:
    explicit AdapterFailure(const std::string& text, std::string reason = {})
        : KyrinError(text), reason_(std::move(reason)) {}
    /// The system's own reason (strerror text), empty when there is none.
    const std::string& Reason() const { return reason_; }

  private:
    std::string reason_;
};

/// A register name no row has: kyrin.UnknownRegister.
class UnknownRegisterName : public KyrinError {
  public:
    using KyrinError::KyrinError;
};

}  // namespace kyrin::python
