#include "cli/SquareParts.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "number/NumberText.h"
#include "primality/SquareSteps.h"
#include "scan/PassRange.h"
#include "scan/ShownText.h"

namespace velk {
namespace {

// The largest count worth asking for: beyond it no range below 2^53 has
// enough squares anyway, and the arithmetic below stays in 128 bits.
constexpr std::uint64_t kMaxPieces = std::uint64_t{1} << 26;

}  // namespace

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

Result<std::vector<RangePiece>> SquareParts(const std::string& fromText, const std::string& toText,
                                            std::uint64_t count) {
  const auto range = ReadRangeNumbers(fromText, toText);
  if (!range) {
    return Failure{"the range lies beyond the numbers that can be scanned"};
  }
  const double from = range->from;
  const double to = range->to;
  if (count < 1 || count > kMaxPieces) {
    return Failure{"the number of pieces must be from 1 to " + std::to_string(kMaxPieces)};
  }
  if (std::floor(from) != from || !CounterSteps(from, from)) {
    return Failure{"the first number \"" + ShownText(fromText) +
                   "\" must be a whole number above -2^53 to cut the range into pieces"};
  }
  if (!CounterSteps(from, to) || to < from) {
    return Failure{"the last number \"" + ShownText(toText) +
                   "\" must be below 2^53 and not below the first"};
  }
  const auto first = static_cast<std::int64_t>(from);
  const auto last = static_cast<std::int64_t>(std::floor(to));

  std::vector<RangePiece> pieces;
  pieces.reserve(count);
  std::string pieceFrom = fromText;
  std::int64_t previous = first;  // the boundary before the next one
  for (std::uint64_t k = 1; k < count; ++k) {
    // The square nearest to the k-th equal cut, but past the last boundary
    // (and never 1: a pass that starts at 1 reports 1's line again).
    const __int128 span = static_cast<__int128>(last) - first;
    const auto target = static_cast<std::int64_t>(first + span * k / count);
    const std::uint64_t root = target > 4 ? NearestRoot(static_cast<std::uint64_t>(target)) : 2;
    auto square = static_cast<std::int64_t>(root * root);
    if (square <= previous) {
      square = previous < 4
                   ? 4
                   : static_cast<std::int64_t>(SquareAbove(static_cast<std::uint64_t>(previous)));
    }
    if (square >= last) {
      return Failure{"the range " + ShownText(fromText) + " to " + ShownText(toText) +
                     " holds too few perfect squares for " + std::to_string(count) + " pieces"};
    }
    pieces.push_back({pieceFrom, std::to_string(square)});
    pieceFrom = std::to_string(square);
    previous = square;
  }
  pieces.push_back({pieceFrom, toText});
  return pieces;
}

}  // namespace velk
