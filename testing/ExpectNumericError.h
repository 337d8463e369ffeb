// Expecting a NumericError of one kind from a call: a failure at the
// caller's line when nothing or another kind is thrown.
#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "number/NumericError.h"

namespace velk::testing {

inline const char* KindName(NumericErrorKind kind) {
  switch (kind) {
    case NumericErrorKind::kOverflow:
      return "overflow";
    case NumericErrorKind::kDivisionByZero:
      return "division by zero";
    case NumericErrorKind::kInvalidArgument:
      return "invalid argument";
  }
  return "?";
}

// The caller's place comes from __builtin_FILE/__builtin_LINE, which GCC and
// clang share: clang 14 cannot compile libstdc++'s std::source_location.
template <class Fn>
void ExpectNumericError(NumericErrorKind kind, Fn&& fn, const char* file = __builtin_FILE(),
                        int line = __builtin_LINE()) {
  try {
    std::forward<Fn>(fn)();
  } catch (const NumericError& e) {
    if (e.Kind() != kind) {
      ADD_FAILURE_AT(file, line) << "NumericError of kind " << KindName(e.Kind()) << ", expected "
                                 << KindName(kind);
    }
    return;
  }
  ADD_FAILURE_AT(file, line) << "no NumericError thrown, expected " << KindName(kind);
}

}  // namespace velk::testing
