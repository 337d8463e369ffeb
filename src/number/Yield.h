// A cheap, non-owning callback through which long numeric work lets the
// window handle its pending events. Empty by default: then yielding does
// nothing, which is what tests and callers without a window want.
#pragma once

namespace velk {

class YieldHook {
 public:
  using Fn = void (*)(void* context);

  constexpr YieldHook() noexcept = default;
  constexpr YieldHook(Fn fn, void* context) noexcept : fn_(fn), context_(context) {}

  void operator()() const {
    if (fn_ != nullptr) fn_(context_);
  }

 private:
  Fn fn_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace velk
