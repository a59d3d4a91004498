#pragma once
// How a call ended, for tests of code that fails through the program's one failure type.
// Depends on base/error.h only.

#include <optional>

#include "base/error.h"

namespace meldix::testing {

// The error number of the Failure that `call` ends with, or nullopt when it returns.
template <typename Call>
std::optional<base::ErrorNumber> FailureOf(Call call) {
  try {
    call();
  } catch (const base::Failure& failure) {
    return failure.number();
  }
  return std::nullopt;
}

}  // namespace meldix::testing
