#include "window/ResultsPlace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace velk {

bool InSystemPrefix(const QString& folder) {
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  const QString path = canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
  for (const char* prefix : {"/usr", "/bin", "/sbin", "/opt"}) {
    const QString p = QString::fromLatin1(prefix);
    if (path == p || path.startsWith(p + QLatin1Char('/'))) return true;
  }
  return false;
}

ResultsPlace ChooseResultsPlace(const QString& programFolder, const QString& userFolder) {
  const QByteArray native = QFile::encodeName(programFolder);
  struct stat st {};
  const bool own = ::stat(native.constData(), &st) == 0 && st.st_uid == ::geteuid();
  const bool writable = ::access(native.constData(), W_OK) == 0;
  if (own && writable && !InSystemPrefix(programFolder)) return {programFolder, false};
  return {userFolder, true};
}

QString UserResultsFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QFileInfo(documents).isDir() &&
      QDir::cleanPath(documents) != QDir::cleanPath(QDir::homePath())) {
    return documents + QStringLiteral("/VELK");
  }
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/VELK");
}

}  // namespace velk
