// ReportList: List1, the report lines. A QListWidget whose drags carry the
// selected lines as plain text, so they can be dropped into other programs,
// and never remove anything from the list.
#pragma once

#include <QListWidget>

namespace velk {

class ReportList : public QListWidget {
  Q_OBJECT
 public:
  explicit ReportList(QWidget* parent = nullptr);

  // The selected lines in list order, joined by CR LF: what a drag carries.
  QString SelectedText() const;

 protected:
  QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
  // Copy only: a move accepted by the drop target would delete the lines.
  void startDrag(Qt::DropActions supportedActions) override;
};

}  // namespace velk
