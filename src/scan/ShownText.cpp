#include "scan/ShownText.h"

namespace velk {
namespace {

void AppendEscaped(std::string_view text, std::string& shown) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte >= 0x20 && byte != 0x7f) {
      shown += ch;
      continue;
    }
    switch (ch) {
      case '\n':
        shown += "\\n";
        break;
      case '\r':
        shown += "\\r";
        break;
      case '\t':
        shown += "\\t";
        break;
      default:
        shown += "\\x";
        shown += kHex[byte >> 4];
        shown += kHex[byte & 0xf];
    }
  }
}

bool IsContinuation(char ch) {
  return (static_cast<unsigned char>(ch) & 0xc0) == 0x80;
}

}  // namespace

std::string ShownText(std::string_view text) {
  std::size_t characters = 0;
  for (const char ch : text) characters += IsContinuation(ch) ? 0 : 1;
  std::string shown;
  if (characters <= kShownLimit) {
    shown.reserve(text.size());
    AppendEscaped(text, shown);
    return shown;
  }
  // kShownEnds characters at either end: the head cut before the first
  // byte of character kShownEnds, the tail from the first byte of the
  // kShownEnds-th character from the end.
  std::size_t headEnd = 0;
  for (std::size_t seen = 0; headEnd < text.size(); ++headEnd) {
    if (!IsContinuation(text[headEnd]) && seen++ == kShownEnds) break;
  }
  std::size_t tailBegin = text.size();
  for (std::size_t seen = 0; tailBegin > 0 && seen < kShownEnds;) {
    --tailBegin;
    if (!IsContinuation(text[tailBegin])) ++seen;
  }
  AppendEscaped(text.substr(0, headEnd), shown);
  shown += "\u2026";
  AppendEscaped(text.substr(tailBegin), shown);
  shown += " (" + std::to_string(characters) + " characters)";
  return shown;
}

}  // namespace velk
