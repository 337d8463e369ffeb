#include "chart/CsvExport.h"

#include <QSaveFile>
#include <string>

#include "report/ReportRecord.h"

namespace velk {

QString CsvText(const QStringList& lines) {
  std::string text = CsvHeader() + '\n';
  for (const QString& line : lines) {
    text += CsvRecord(line.toStdString());
    text += '\n';
  }
  return QString::fromStdString(text);
}

QStringList HistoryLines(const ReportHistory& history) {
  QStringList lines;
  lines.reserve(static_cast<qsizetype>(history.Size()));
  for (const ReportDoubles& point : history.Points()) {
    lines.append(QString::fromStdString(ReportHistory::LineText(point)));
  }
  return lines;
}

std::optional<QString> WriteCsv(const QString& path, const QStringList& lines) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  const QByteArray bytes = CsvText(lines).toUtf8();
  if (file.write(bytes) != bytes.size()) {
    const QString reason = file.errorString();
    file.cancelWriting();
    return reason;
  }
  if (!file.commit()) return file.errorString();
  return std::nullopt;
}

}  // namespace velk
