#include "window/ReportList.h"

#include <QEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <vector>

namespace velk {
namespace {

// Every line as wide as the widest: with uniform sizes the list asks one
// line for the size of all.
class WidestLineDelegate : public QStyledItemDelegate {
 public:
  explicit WidestLineDelegate(ReportList& list) : QStyledItemDelegate(&list), list_(list) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const int own = option.fontMetrics.horizontalAdvance(index.data().toString());
    size.setWidth(std::max(size.width(), size.width() - own + list_.WidestLine()));
    return size;
  }

 private:
  ReportList& list_;
};

}  // namespace

ReportList::ReportList(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setUniformItemSizes(true);  // no per-line size query with up to 32000 lines
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  setDefaultDropAction(Qt::CopyAction);
  setItemDelegate(new WidestLineDelegate(*this));
}

double ReportList::Estimate(int row) const {
  // A shaped advance costs microseconds, far too much for every line of a
  // pass; the sum of the characters' advances (the lines are ASCII) costs
  // next to nothing and differs from it by kerning only.
  if (!advancesKnown_) {
    const QFontMetricsF metrics(font());
    for (std::size_t c = 0; c < advances_.size(); ++c) {
      advances_[c] = metrics.horizontalAdvance(QChar(static_cast<char16_t>(c)));
    }
    advancesKnown_ = true;
  }
  double width = 0;
  for (const QChar c : item(row)->text()) {
    width += c.unicode() < advances_.size() ? advances_[c.unicode()] : advances_['W'];
  }
  return width;
}

void ReportList::Count(int row) const {
  auto [at, added] = widths_.try_emplace(Estimate(row), 0, QString());
  if (added) at->second.second = item(row)->text();
  ++at->second.first;
}

int ReportList::WidestLine() const {
  if (!widthsKnown_) {
    widths_.clear();
    for (int row = 0; row < count(); ++row) Count(row);
    widthsKnown_ = true;
  }
  if (widths_.empty()) return 0;
  // Shaped once for each widest text: the list asks at every paint and
  // every change of the selection.
  const QString& widest = widths_.rbegin()->second.second;
  if (widest != shapedText_ || shapedAdvance_ < 0) {
    shapedText_ = widest;
    shapedAdvance_ = fontMetrics().horizontalAdvance(widest);
  }
  return shapedAdvance_;
}

void ReportList::rowsInserted(const QModelIndex& parent, int start, int end) {
  if (widthsKnown_) {
    for (int row = start; row <= end; ++row) Count(row);
  }
  QListWidget::rowsInserted(parent, start, end);
}

void ReportList::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
  for (int row = start; row <= end && widthsKnown_; ++row) {
    const auto at = widths_.find(Estimate(row));
    if (at == widths_.end()) {
      widthsKnown_ = false;  // counted anew when next asked
    } else if (--at->second.first == 0) {
      widths_.erase(at);
    }
  }
  QListWidget::rowsAboutToBeRemoved(parent, start, end);
}

void ReportList::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    advancesKnown_ = false;
    widthsKnown_ = false;
    shapedAdvance_ = -1;
  }
  QListWidget::changeEvent(event);
}

void ReportList::paintEvent(QPaintEvent* event) {
  QListWidget::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(viewport());
  // Two pixels wide, inside the items' margins.
  painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
  painter.drawRect(viewport()->rect().adjusted(1, 1, -1, -1));
}

void ReportList::focusInEvent(QFocusEvent* event) {
  QListWidget::focusInEvent(event);
  viewport()->update();
}

void ReportList::focusOutEvent(QFocusEvent* event) {
  QListWidget::focusOutEvent(event);
  viewport()->update();
}

QString ReportList::SelectedText() const {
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
    if (i > 0) text += QStringLiteral("\r\n");
    text += item(rows[i])->text();
  }
  auto* data = new QMimeData;
  data->setText(text);
  return data;
}

void ReportList::startDrag(Qt::DropActions supportedActions) {
  if (supportedActions & Qt::CopyAction) QListWidget::startDrag(Qt::CopyAction);
}

}  // namespace velk
