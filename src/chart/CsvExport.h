// CsvExport: the report lines as a CSV file (RFC 4180), one row per line
// under a header row of the seven column names.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "chart/ReportHistory.h"

namespace velk {

// The column names, ReportLine's.
QStringList CsvHeader();
// A field as it stands, or quoted (inner quotes doubled) when it holds a
// comma, a quote, CR or LF.
QString CsvField(const QString& field);
// Header and rows, every record ended by CR LF. The fields of a row are the
// line's columns (SplitReportLine), as the line shows them; a text that is
// no report line is one field.
QString CsvText(const QStringList& lines);
// Every line the history keeps, oldest first, as the scan wrote it.
QStringList HistoryLines(const ReportHistory& history);
// Writes CsvText(lines) to path, replacing the file only once everything is
// written. Nothing on success; otherwise the reason.
std::optional<QString> WriteCsv(const QString& path, const QStringList& lines);

}  // namespace velk
