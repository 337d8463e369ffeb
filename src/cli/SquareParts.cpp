#include "cli/SquareParts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "cli/ScanCost.h"
#include "number/NumberText.h"
#include "number/SquareSteps.h"
#include "scan/PassRange.h"
#include "scan/ShownText.h"

namespace velk {

bool ParsePartText(const std::string& text, std::uint64_t* k, std::uint64_t* n) {
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == text.size()) return false;
  const char* begin = text.data();
  const char* mid = begin + slash;
  const char* end = begin + text.size();
  auto [kEnd, kErr] = std::from_chars(begin, mid, *k);
  auto [nEnd, nErr] = std::from_chars(mid + 1, end, *n);
  if (kErr != std::errc() || nErr != std::errc() || kEnd != mid || nEnd != end) return false;
  return *k >= 1 && *k <= *n;
}

Result<SquarePlan> SquarePlan::Of(const std::string& fromText, const std::string& toText) {
  const auto range = ReadRangeNumbers(fromText, toText);
  if (!range) {
    return Failure{"the range lies beyond the numbers that can be scanned"};
  }
  const double from = range->from;
  const double to = range->to;
  const CounterReach reach = CounterReachFrom(FreshStart(from), to);
  if (std::floor(from) != from || reach == CounterReach::kFirstTooLow) {
    return Failure{"the first number \"" + ShownText(fromText) +
                   "\" must be a whole number above -2^53 to cut the range into pieces"};
  }
  if (reach != CounterReach::kSteps || to < from) {
    return Failure{"the last number \"" + ShownText(toText) +
                   "\" must be below 2^53 and not below the first"};
  }
  return SquarePlan(fromText, toText, static_cast<std::int64_t>(from),
                    static_cast<std::int64_t>(std::floor(to)));
}

SquarePlan::SquarePlan(std::string fromText, std::string toText, std::int64_t first,
                       std::int64_t last)
    : fromText_(std::move(fromText)), toText_(std::move(toText)), first_(first), last_(last) {
  // Never the square 1: a pass that starts at 1 reports 1's line again.
  lowRoot_ = first < 4 ? 2 : IntegerSqrt(static_cast<std::uint64_t>(first)) + 1;
  highRoot_ = last < 5 ? 1 : RootAtOrAbove(static_cast<std::uint64_t>(last)) - 1;
}

std::uint64_t SquarePlan::MostPieces() const {
  const std::uint64_t inside = highRoot_ >= lowRoot_ ? highRoot_ - lowRoot_ + 1 : 0;
  return std::min(inside + 1, kMaxPieces);
}

void SquarePlan::Cut(std::uint64_t count, std::uint64_t upTo,
                     const std::function<bool(const RangePiece&)>& take) const {
  // Boundary k is the square nearest to where k / count of the range's
  // cost is spent, kept above the one before it and low enough to leave a
  // square for each boundary after it.
  const double costFrom = ScanCost::UpTo(static_cast<double>(first_));
  const double costSpan = ScanCost::UpTo(static_cast<double>(last_)) - costFrom;
  std::uint64_t previous = lowRoot_ - 1;
  std::string pieceFrom = fromText_;
  for (std::uint64_t k = 1; k <= upTo; ++k) {
    if (k == count) {
      take({pieceFrom, toText_});
      return;
    }
    const double at = ScanCost::NumberAt(costFrom + costSpan * static_cast<double>(k) /
                                                        static_cast<double>(count));
    const double clamped = std::clamp(at, static_cast<double>(first_), static_cast<double>(last_));
    const std::uint64_t nearest =
        clamped < 4 ? 2 : NearestRoot(static_cast<std::uint64_t>(clamped));
    const std::uint64_t root =
        std::max(previous + 1, std::min(nearest, highRoot_ - (count - 1 - k)));
    const std::string square = std::to_string(root * root);
    if (!take({pieceFrom, square})) return;
    pieceFrom = square;
    previous = root;
  }
}

Result<std::vector<RangePiece>> SquareParts(const std::string& fromText, const std::string& toText,
                                            std::uint64_t count) {
  const Result<SquarePlan> plan = SquarePlan::Of(fromText, toText);
  if (!plan) return plan.failure();
  if (count < 1 || count > plan->MostPieces()) {
    return Failure{PieceCountError(fromText, toText, count, plan->MostPieces())};
  }
  std::vector<RangePiece> pieces;
  pieces.reserve(count);
  plan->Cut(count, count, [&pieces](const RangePiece& piece) {
    pieces.push_back(piece);
    return true;
  });
  return pieces;
}

std::string PieceCountError(const std::string& fromText, const std::string& toText,
                            std::uint64_t count, std::uint64_t most) {
  if (count < 1 || count > SquarePlan::kMaxPieces) {
    return "the number of pieces must be from 1 to " + std::to_string(SquarePlan::kMaxPieces);
  }
  return "the range " + ShownText(fromText) + " to " + ShownText(toText) +
         " holds too few perfect " + "squares for " + std::to_string(count) + " pieces: at most " +
         std::to_string(most) + " (one more than the squares inside it)";
}

}  // namespace velk
