// RangeWarnings: what velk-scan warns about before a pass whose range is
// probably not what the user meant. The range is still read and scanned
// exactly as the window would read it; these are hints, not refusals.
#pragma once

#include <string>
#include <vector>

namespace velk {

// One sentence per warning: an empty range. Nothing for a text beyond the
// double range (the pass refuses it). Texts that are no numbers never get
// here: the command line refuses them (RangeText).
std::vector<std::string> RangeWarnings(const std::string& from, const std::string& to);

}  // namespace velk
