// RangeWarnings: what velk-scan warns about before a pass whose range is
// probably not what the user meant. The range is still read and scanned
// exactly as the window would read it; these are hints, not refusals.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velk {

// True when LeadingNumber finds a number at the start of the text (blanks,
// tabs and line feeds skipped, an optional sign, a digit before or after
// one period; or "&h" and a hexadecimal digit). False means it reads as 0.
bool HoldsLeadingNumber(std::string_view text);

// One sentence per warning: --from or --to holding no number, an empty
// range. Nothing for a text beyond the double range (the pass refuses it).
std::vector<std::string> RangeWarnings(const std::string& from, const std::string& to);

}  // namespace velk
