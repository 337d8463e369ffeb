// ShownText: a text as a message quotes it. Control characters are shown
// escaped ("\n", "\t", "\x01"), so that a name typed with a line feed or an
// escape sequence cannot break or recolour the message; everything else is
// kept as it stands.
#pragma once

#include <string>
#include <string_view>

namespace velk {

std::string ShownText(std::string_view text);

}  // namespace velk
