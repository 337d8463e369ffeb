// WorkerProbe: a WorkerWatch that counts the pieces a pool's workers decide
// and can hold their blocks, for the tests of a stop and of a driver that
// waits.
#pragma once

#include <atomic>
#include <cstdint>

#include "primality/ScanThreads.h"

namespace velk::testing {

class WorkerProbe final : public WorkerWatch {
 public:
  void PieceDecided() noexcept override { pieces.fetch_add(1, std::memory_order_relaxed); }
  void Stopping() noexcept override { piecesAtStop = pieces.load(); }
  bool HoldsBlock() noexcept override { return holdBlocks.load(); }

  // While true, each worker holds the block it claims undecided until the
  // pool stops.
  std::atomic<bool> holdBlocks{false};
  // Pieces decided, and how many when the pool was told to stop.
  std::atomic<std::uint64_t> pieces{0};
  std::atomic<std::uint64_t> piecesAtStop{0};
};

}  // namespace velk::testing
