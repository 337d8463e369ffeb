/*
 * Provides a list whose lines can be dragged out as text but only ever copied. SelectedText and a
 * drag both go through mimeData, so they yield the same text.
 */
#include "window/ReportList.h"

#include <QMimeData>
#include <algorithm>
#include <vector>

namespace velk {

ReportList::ReportList(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setUniformItemSizes(true);  // no per-line size query with up to 32000 lines
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  setDefaultDropAction(Qt::CopyAction);
}

QString ReportList::SelectedText() const {
  // mimeData hands over a new object that the caller owns, so the text is taken out before it is
  // deleted.
  QMimeData* data = mimeData(selectedItems());
  QString text = data->text();
  delete data;
  return text;
}

QMimeData* ReportList::mimeData(const QList<QListWidgetItem*>& items) const {
  // The items come in selection order; the text follows the list.
  std::vector<int> rows;
  rows.reserve(static_cast<std::size_t>(items.size()));
  for (const QListWidgetItem* item : items) rows.push_back(row(item));
  std::sort(rows.begin(), rows.end());
  QString text;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The separator goes between lines only: two lines give one CR LF and none at the end.
    if (i > 0) text += QStringLiteral("\r\n");
    text += item(rows[i])->text();
  }
  auto* data = new QMimeData;
  data->setText(text);
  return data;
}

void ReportList::startDrag(Qt::DropActions supportedActions) {
  // If copying is not among the offered actions, no drag starts.
  if (supportedActions & Qt::CopyAction) QListWidget::startDrag(Qt::CopyAction);
}

}  // namespace velk
