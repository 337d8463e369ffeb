// CsvExport: the report lines as a CSV file, in the dialect velk-scan's
// --format csv writes (ReportRecord): a header row of the field names
// (perfect_square ... difference), then one row per line with every
// column a number ("40." is 40, a lone "." 0), each record ended by LF.
// The same lines give the same bytes by either route.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "chart/ReportHistory.h"

namespace velk {

// Header and rows. A text that is no report line gives a row of empty fields.
QString CsvText(const QStringList& lines);
// Every line the history keeps, oldest first, as the scan wrote it.
QStringList HistoryLines(const ReportHistory& history);
// Writes CsvText(lines) to path, replacing the file only once everything is
// written. Nothing on success; otherwise the reason.
std::optional<QString> WriteCsv(const QString& path, const QStringList& lines);

}  // namespace velk
