// Result: what the scan layer gives back where something can fail short of
// a numeric error: a value, or a Failure with the sentence a front end shows
// and the errno behind it when the system gave one. The numeric layer has
// its one exception type instead (NumericError); nothing here throws.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace velk {

struct Failure {
  std::string reason;  // a whole sentence for the user
  int error = 0;       // the errno behind it, 0 when none
};

template <class T = std::monostate>
class Result {
 public:
  Result() requires std::is_same_v<T, std::monostate> : value_(T{}) {}
  Result(T value) : value_(std::move(value)) {}              // NOLINT: a value converts
  Result(Failure failure) : failure_(std::move(failure)) {}  // NOLINT: so does a failure

  explicit operator bool() const { return value_.has_value(); }
  bool ok() const { return value_.has_value(); }

  T& operator*() {
    assert(ok());
    return *value_;
  }
  const T& operator*() const {
    assert(ok());
    return *value_;
  }
  T* operator->() { return &**this; }
  const T* operator->() const { return &**this; }

  const Failure& failure() const {
    assert(!ok());
    return failure_;
  }
  const std::string& reason() const { return failure().reason; }

 private:
  std::optional<T> value_;
  Failure failure_;
};

}  // namespace velk
