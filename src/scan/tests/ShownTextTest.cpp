// How a message quotes a text from outside: control bytes escaped, an
// over-long text shortened in the middle with its length, never a UTF-8
// character cut in two.
#include <gtest/gtest.h>

#include <string>

#include "scan/ShownText.h"

namespace velk {
namespace {

TEST(ShownText, EscapesControlBytesAndShortensLongTexts) {
  const std::string digits(100000, '7');
  const std::string accents(150, 'a');
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"Plain", "PSQP-1.txt", "PSQP-1.txt"},
      {"TerminalTitle", "\x1b]0;pwned\a5", "\\x1b]0;pwned\\x075"},
      {"LineEndsAndTab", "a\r\n\tb\x7f", "a\\r\\n\\tb\\x7f"},
      {"AtTheLimit", std::string(kShownLimit, '9'), std::string(kShownLimit, '9')},
      {"OneOver", std::string(kShownLimit + 1, '9'),
       std::string(kShownEnds, '9') + "\u2026" + std::string(kShownEnds, '9') +
           " (201 characters)"},
      {"HundredThousandDigits", "1" + digits + "2",
       "1" + std::string(kShownEnds - 1, '7') + "\u2026" + std::string(kShownEnds - 1, '7') +
           "2 (100002 characters)"},
      // Characters, not bytes: 201 two-byte letters are cut between letters.
      {"Utf8",
       [] {
         std::string t;
         for (int i = 0; i < 201; ++i) t += "\u00e9";
         return t;
       }(),
       [] {
         std::string ends;
         for (std::size_t i = 0; i < kShownEnds; ++i) ends += "\u00e9";
         return ends + "\u2026" + ends + " (201 characters)";
       }()},
      // An escape inside the kept ends is escaped there too.
      {"LongWithEscape", "\x1b" + accents + accents,
       "\\x1b" + std::string(kShownEnds - 1, 'a') + "\u2026" + std::string(kShownEnds, 'a') +
           " (301 characters)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShownText(c.text), c.shown);
  }
}

}  // namespace
}  // namespace velk
