// ReportList: List1, the report lines. A QListWidget whose drags carry the
// selected lines as plain text, so they can be dropped into other programs,
// and never remove anything from the list. All lines have one height, so
// the list needs no per-line size with up to 32000 lines; their width is
// that of the widest line, so the horizontal scroll bar appears exactly when
// a line is wider than the list. A frame in the highlight colour marks the
// focus.
#pragma once

#include <QListWidget>
#include <QString>
#include <array>
#include <map>
#include <utility>

namespace velk {

class ReportList : public QListWidget {
  Q_OBJECT
 public:
  explicit ReportList(QWidget* parent = nullptr);

  // The selected lines in list order, joined by CR LF: what a drag carries.
  QString SelectedText() const;
  // The advance of the widest line in the list's font, in pixels.
  int WidestLine() const;

 protected:
  QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
  // Copy only: a move accepted by the drop target would delete the lines.
  void startDrag(Qt::DropActions supportedActions) override;

  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // A row's width from its characters' advances, without shaping.
  double Estimate(int row) const;
  void Count(int row) const;

  mutable std::array<double, 128> advances_{};
  mutable bool advancesKnown_ = false;
  // The lines' estimates, each with how many lines have it and one of their
  // texts: the widest is the last, also once the widest line is removed
  // (the list cut takes the newest lines, often the widest, a thousand at a
  // time; finding the widest anew among 32000 took a tenth of a pass's
  // time). Its shaped advance is WidestLine().
  mutable std::map<double, std::pair<int, QString>> widths_;
  mutable bool widthsKnown_ = true;  // false: counted anew when next asked
  // The widest text's shaped advance, and the text it is of.
  mutable QString shapedText_;
  mutable int shapedAdvance_ = -1;
};

}  // namespace velk
