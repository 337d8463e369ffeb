// SquareParts: cuts the range of a run into pieces that separate machines
// (or processes) can scan on their own. Every inner boundary is a perfect
// square s >= 4 that both neighbours hold: the piece before it ends at s and
// reports s's line, the piece after it starts at s, where the square's own
// step (or, when s is even, the step of s + 1) only opens the next interval.
// So the results files of the pieces, concatenated in order, hold exactly
// the bytes of one pass over the whole range.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scan/Result.h"

namespace velk {

struct RangePiece {
  std::string from;  // as it is passed to --from: the range's text for the first piece
  std::string to;    // as it is passed to --to: the range's text for the last piece
};

// `count` pieces of about equal length. Refuses (a Failure that says why)
// a first number that is not whole, a range beyond what a pass can scan,
// and a range with fewer than count - 1 squares strictly inside it.
Result<std::vector<RangePiece>> SquareParts(const std::string& fromText, const std::string& toText,
                                            std::uint64_t count);

// "K/N" with 1 <= K <= N: false on anything else.
bool ParsePartText(const std::string& text, std::uint64_t* k, std::uint64_t* n);

}  // namespace velk
