#include "chart/ListText.h"

#include <QListWidget>

namespace velk {

QStringList ListLines(const QListWidget& list) {
  QStringList lines;
  const int count = list.count();
  lines.reserve(count);
  for (int i = 0; i < count; ++i) lines.append(list.item(i)->text());
  return lines;
}

QString ListText(const QListWidget& list) {
  QString text;
  const int count = list.count();
  for (int i = 0; i < count; ++i) {
    text += list.item(i)->text();
    text += QStringLiteral("\r\n");
  }
  return text;
}

}  // namespace velk
