#include "chart/CsvExport.h"

#include <QSaveFile>
#include <string>
#include <string_view>

#include "report/ReportLine.h"

namespace velk {
namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString Record(const QStringList& fields) {
  QString record;
  for (qsizetype i = 0; i < fields.size(); ++i) {
    if (i > 0) record += QLatin1Char(',');
    record += CsvField(fields[i]);
  }
  return record + kCrLf;
}

}  // namespace

QStringList CsvHeader() {
  QStringList names;
  for (std::string_view name : ReportLine::kColumnNames) {
    names << QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
  }
  return names;
}

QString CsvField(const QString& field) {
  const bool quote = field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) ||
                     field.contains(QLatin1Char('\r')) || field.contains(QLatin1Char('\n'));
  if (!quote) return field;
  QString quoted = field;
  quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString CsvText(const QStringList& lines) {
  QString text = Record(CsvHeader());
  for (const QString& line : lines) {
    const std::string bytes = line.toStdString();
    QStringList fields;
    if (const auto columns = SplitReportLine(bytes)) {
      for (std::string_view column : *columns)
        fields << QString::fromStdString(std::string(column));
    } else {
      fields << line;  // no report line: one field as it stands
    }
    text += Record(fields);
  }
  return text;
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
