// RangeText: velk-scan takes --from and --to only when they are numbers
// through and through. The pass reads a text the window's way, up to the
// first character that is no part of a number, so "10^12" would quietly
// scan up to 10 and "1,000,000" up to 1; a batch run that takes hours must
// not start on such a misreading. The refusal says what the text would
// have read as and how to write what was probably meant.
#pragma once

#include <string>
#include <string_view>

namespace velk {

// "" when LeadingNumber reads the whole text (blanks, tabs and line feeds
// aside, as the reader skips them), else one line for the user, such as
// "--to '10^12' reads as 10; write 1e12 or 1000000000000". option is the
// option's name as shown ("--to").
std::string RangeTextError(std::string_view option, const std::string& text);

}  // namespace velk
