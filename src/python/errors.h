#pragma once

#include <stdexcept>
#include <string>

namespace kyrin::python {

/// Base of the module's own errors: kyrin.KyrinError.
class KyrinError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// The adapter could not be made ready, or the link failed during a call: kyrin.AdapterError.
class AdapterFailure : public KyrinError {
  public:
    using KyrinError::KyrinError;
};

/// A register name no row has: kyrin.UnknownRegister.
class UnknownRegisterName : public KyrinError {
  public:
    using KyrinError::KyrinError;
};

}  // namespace kyrin::python
