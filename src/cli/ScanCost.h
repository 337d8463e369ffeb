// ScanCost: what scanning the numbers up to n costs one core, from a table
// of the time per number measured on this engine with pieces running side
// by side, one per core, as the recipes run them (bench/bench_plan.sh
// shows the pieces' times, --measure the time per number of one piece
// alone). Below 10^12 the exact sieve costs about 0.1-0.2 ns a number
// there; from 10^12 the survivors' randomised trials about 20 times as
// much, growing with the magnitude. --plan cuts pieces of equal cost by it.
#pragma once

namespace velk {

class ScanCost {
 public:
  // The cost (nanoseconds of one core) of the numbers 0..n; 0 for n <= 0.
  static double UpTo(double n);
  // The number n whose UpTo(n) is `cost` (cost >= 0, up to UpTo(2^53)).
  static double NumberAt(double cost);
};

}  // namespace velk
