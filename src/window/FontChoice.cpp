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

QFont LargestFittingFont(const QFont& base, const QStringList& faces, double smallest,
                         const std::function<bool(const QFont&)>& fits) {
  QStringList installed;
  for (const QString& face : faces) {
    QFont candidate = base;
    candidate.setFamilies({face});
    if (QFontInfo(candidate).family().compare(face, Qt::CaseInsensitive) == 0) installed << face;
  }
  if (installed.isEmpty()) installed << base.family();
  const int largest = static_cast<int>(base.pointSizeF() * 4 + 0.5);
  const int least = static_cast<int>(smallest * 4 + 0.5);
  QFont candidate = base;
  for (int quarters = largest; quarters >= least; --quarters) {
    for (const QString& face : installed) {
      candidate.setFamilies({face});
      candidate.setPointSizeF(quarters / 4.0);
      if (fits(candidate)) return candidate;
    }
  }
  candidate.setFamilies({installed.back()});
  candidate.setPointSizeF(least / 4.0);
  return candidate;
}

}  // namespace velk
