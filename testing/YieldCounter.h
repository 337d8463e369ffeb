// Counts the yields that numeric code makes through a YieldHook.
#pragma once

#include "number/Yield.h"

namespace velk::testing {

class YieldCounter {
 public:
  YieldHook Hook() { return YieldHook(&Bump, this); }
  int count() const { return count_; }

 private:
  static void Bump(void* self) { ++static_cast<YieldCounter*>(self)->count_; }
  int count_ = 0;
};

}  // namespace velk::testing
