#include "window/FontChoice.h"

#include <QFontInfo>

namespace velk {

QStringList ProportionalFaces() {
  return {QStringLiteral("Liberation Sans"), QStringLiteral("Liberation Sans Narrow"),
          QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")};
}

QStringList MonospaceFaces() {
  return {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")};
}

QFont FirstFittingFont(const QFont& base, const QStringList& faces,
                       const std::function<bool(const QFontMetricsF&)>& fits) {
  QFont chosen = base;
  for (const QString& face : faces) {
    QFont candidate = base;
    candidate.setFamilies({face});
    // Not installed: the font database would hand out some other face.
    if (QFontInfo(candidate).family().compare(face, Qt::CaseInsensitive) != 0) continue;
    chosen = candidate;
    if (fits(QFontMetricsF(candidate))) break;
  }
  return chosen;
}

}  // namespace velk
