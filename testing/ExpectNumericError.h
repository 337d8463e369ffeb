// Expecting a NumericError of one kind from a call: a failure at the
// caller's line when nothing or another kind is thrown.
#pragma once

#include <gtest/gtest.h>

#include <source_location>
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

template <class Fn>
void ExpectNumericError(NumericErrorKind kind, Fn&& fn,
                        std::source_location where = std::source_location::current()) {
  try {
    std::forward<Fn>(fn)();
  } catch (const NumericError& e) {
    if (e.Kind() != kind) {
      ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
          << "NumericError of kind " << KindName(e.Kind()) << ", expected " << KindName(kind);
    }
    return;
  }
  ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
      << "no NumericError thrown, expected " << KindName(kind);
}

}  // namespace velk::testing
