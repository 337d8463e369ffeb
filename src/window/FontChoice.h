// FontChoice: the faces the window's texts are drawn in. The layout's
// positions and sizes were drawn for a narrow 8.25 point face; the desktop's
// usual faces are wider, so each control takes the first face of a list that
// is installed and in which its texts fit its rectangle.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QStringList>
#include <functional>

namespace velk {

// Tried in this order: the first is metric-compatible with the face the
// layout was drawn for; the others are narrower stand-ins.
QStringList ProportionalFaces();
// What "Lucida Console" (txCurrent's face) is drawn in.
QStringList MonospaceFaces();

// base in the first installed face of faces whose metrics fits accepts; base
// in the last installed one when none fits.
QFont FirstFittingFont(const QFont& base, const QStringList& faces,
                       const std::function<bool(const QFontMetricsF&)>& fits);

// The largest size from base's down to smallest (in quarter points) at
// which one of the installed faces fits, in the first such face; fits sees
// the candidate font. When none fits even at smallest: smallest, in the
// last installed face.
QFont LargestFittingFont(const QFont& base, const QStringList& faces, double smallest,
                         const std::function<bool(const QFont&)>& fits);

// The smallest size List1 and the range boxes are drawn in, in points: the
// smallest whose digits stay legible at 96 dots per inch.
inline constexpr double kSmallestLegiblePoints = 6.75;

}  // namespace velk
