// ResultsPlace: the folder that receives the window's results files. Beside
// the program while the user owns and may write the program's folder (the
// build tree, a prefix in the home folder); for a program installed for
// all users (a system prefix such as /usr, or a folder of someone else's)
// a folder of the user's own, created when it is first needed.
#pragma once

#include <QString>

namespace velk {

struct ResultsPlace {
  QString folder;
  bool perUser = false;  // the user's own folder, not the program's
};

// Whether folder lies in a prefix of the system (/usr, /bin, /sbin, /opt).
bool InSystemPrefix(const QString& folder);

// programFolder: the folder that holds the program; userFolder: where an
// installed program saves instead (UserResultsFolder()).
ResultsPlace ChooseResultsPlace(const QString& programFolder, const QString& userFolder);

// "VELK" in the user's documents folder where there is one, otherwise in
// the user's data folder (~/.local/share/VELK).
QString UserResultsFolder();

}  // namespace velk
