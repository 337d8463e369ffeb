#include "chart/MessageText.h"

namespace velk {
namespace {

// Of a shortened word, this many characters stay at either end.
constexpr int kKeptEachEnd = 24;

bool IsBlank(QChar c) {
  return c.isSpace();
}

bool IsFence(QChar c) {
  return c.isPunct() || c.isSymbol();
}

}  // namespace

QString ShortenLongWords(const QString& text) {
  QString shown;
  shown.reserve(text.size());
  qsizetype at = 0;
  while (at < text.size()) {
    if (IsBlank(text[at])) {
      shown += text[at++];
      continue;
    }
    qsizetype end = at;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    // Quotes, brackets and punctuation around the word stay whole; the
    // length is that of the text between them.
    qsizetype first = at;
    qsizetype last = end;
    while (first < last && IsFence(text[first])) ++first;
    while (last > first && IsFence(text[last - 1])) --last;
    const qsizetype length = last - first;
    if (length <= kLongestWord) {
      shown += text.mid(at, end - at);
    } else {
      shown += text.mid(at, first - at) + text.mid(first, kKeptEachEnd) + QChar(0x2026) +
               text.mid(last - kKeptEachEnd, kKeptEachEnd) + text.mid(last, end - last) +
               QStringLiteral(" (%1 characters)").arg(length);
    }
    at = end;
  }
  return shown;
}

}  // namespace velk
