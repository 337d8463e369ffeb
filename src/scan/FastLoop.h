// FastLoop: PD's loop over integral counters from 2 up. Gives exactly the
// literal step's lines, texts, reports, file bytes and state, faster:
// squares are tracked as integers, the numbers between two events (a
// square, the number after one) and two real yields are counted in one go
// (from 10^12 in one call to the source, as the workers decide their blocks),
// and the report line is built by the literal step's code.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "primality/ParallelVerdicts.h"
#include "primality/PrimeVerdicts.h"
#include "primality/SievedVerdicts.h"
#include "scan/PassOutput.h"
#include "scan/PassResult.h"
#include "scan/ScanState.h"
#include "scan/StepNumber.h"

namespace velk {

class FastLoop {
 public:
  FastLoop(ScanState& state, PassOutput& out, const ScanThreads& threads, PrimeVerdicts& verdicts)
      : state_(state), out_(out), threads_(threads), verdicts_(&verdicts) {}
  // The same steps on verdicts decided ahead by worker threads.
  FastLoop(ScanState& state, PassOutput& out, const ScanThreads& threads, ParallelVerdicts& ahead)
      : state_(state), out_(out), threads_(threads), ahead_(&ahead) {}

  // Steps the integers first..last (2 <= first, last below 2^53; asserted
  // in debug builds). kGoOn: the end was reached (PrimeCount stored); kEnd:
  // the pass ended early, as End() says.
  LoopControl Run(std::uint64_t first, std::uint64_t last);
  const PassResult& End() const noexcept { return end_; }

 private:
  // What follows the close of an interval at a square.
  enum class AfterSquare {
    kComplete,    // the square is known to be composite: the step ends here
    kAskVerdict,  // the caller asks about the square and completes the step
  };

  void StoreCount();
  void Complete();
  LoopControl AfterStep(std::uint64_t c);
  PassResult WriteFailed(std::uint64_t c, WriteFailure failure);
  // note: the line and status text a worker made for the interval ("": none).
  StepResult AtSquare(std::uint64_t c, AfterSquare after, std::string_view note = {});
  void AtIntervalStart(std::uint64_t c);
  void CountVerdict(std::uint64_t c);
  LoopControl StepRun(std::uint64_t c, std::uint64_t runEnd);
  LoopControl RunExact(std::uint64_t c, std::uint64_t top);
  LoopControl RunProbable(std::uint64_t c, std::uint64_t last);
  LoopControl RunAhead(std::uint64_t& c, std::uint64_t last);

  ScanState& state_;
  PassOutput& out_;
  const ScanThreads& threads_;
  PrimeVerdicts* verdicts_ = nullptr;
  ParallelVerdicts* ahead_ = nullptr;
  // The calling thread's own source once the workers are gone.
  std::optional<SievedVerdicts> alone_;
  std::uint64_t count_ = 0;  // PrimeCount as an integer; StoreCount writes it back
  std::uint64_t root_ = 0;
  std::uint64_t square_ = 0;         // the next square, root_ * root_
  std::uint64_t intervalStart_ = 0;  // the number after the last square
  PassResult end_;                   // how the pass ended early (kEnd)
};

}  // namespace velk
