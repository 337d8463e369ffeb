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

}  // namespace velk
