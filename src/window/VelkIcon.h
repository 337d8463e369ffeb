// VelkIcon: the program's icon (packaging/velk.svg, built into the program
// as a resource) at the sizes window managers and task bars ask for.
#pragma once

#include <QIcon>

namespace velk {

// Null when the picture could not be read.
QIcon VelkIcon();

}  // namespace velk
