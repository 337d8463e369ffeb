/*
 * Draws a report history as two stacked charts and keeps them current by polling on a timer while
 * the window is visible. Refresh moves the data: it starts over if the history's generation
 * changed, widens the tracked extent, then fills the series with every point or, above
 * kDecimateAbove, with a selection. While following_ holds, the axes grow with the data. A range
 * change made by the user clears it, and ResetZoom sets it again; applyingRange_ marks the range
 * changes the window makes itself.
 */
#include "window/ChartWindow.h"

#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QLineSeries>
#include <QMouseEvent>
#include <QSplitter>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <utility>

#include "window/Decimate.h"

namespace velk {
namespace {

// A chart view that zooms with the wheel or a rubber band and goes back to
// the whole run on a double click.
class ZoomView : public QChartView {
 public:
  ZoomView(QChart* chart, std::function<void()> reset, QWidget* parent)
      : QChartView(chart, parent), reset_(std::move(reset)) {
    setRubberBand(QChartView::RectangleRubberBand);
  }

 protected:
  void wheelEvent(QWheelEvent* event) override {
    // One wheel notch is 120, and integer division turns anything smaller into 0, which does not
    // zoom. Only the sign counts: 240 zooms by 1.25 once. The factors are reciprocal, so a notch
    // in and a notch out cancel.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0) return;
    chart()->zoom(steps > 0 ? 1.25 : 0.8);
    event->accept();
  }
  void mousePressEvent(QMouseEvent* event) override {
    pressedAt_ = event->position().toPoint();
    QChartView::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A plain click (or the halves of a double click) must not zoom into a
    // rectangle of a pixel or two.
    const QPoint moved = event->position().toPoint() - pressedAt_;
    // Horizontal and vertical distance are added: a move of (2, 1) gives 3 and is a click, (3, 1)
    // gives 4 and is a drag.
    if (event->button() == Qt::LeftButton && moved.manhattanLength() < 4) {
      setRubberBand(QChartView::NoRubberBand);
      QChartView::mouseReleaseEvent(event);
      setRubberBand(QChartView::RectangleRubberBand);
      return;
    }
    QChartView::mouseReleaseEvent(event);
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    // The base handler is not called, so pressedAt_ keeps the first press of the pair, and the
    // release that still follows is measured from there.
    reset_();
    event->accept();
  }

 private:
  std::function<void()> reset_;
  QPoint pressedAt_;
};

QValueAxis* MakeAxis(const QString& title) {
  auto* axis = new QValueAxis;
  axis->setTitleText(title);
  // Six significant digits keep long values short: 100000000 is labelled 1e+08.
  axis->setLabelFormat(QStringLiteral("%.6g"));
  return axis;
}

QLineSeries* MakeSeries(const QString& name, QChart* chart, QValueAxis* x, QValueAxis* y) {
  auto* series = new QLineSeries;
  series->setName(name);
  series->setObjectName(name);
  // The chart takes ownership here. A series can attach only to axes of its own chart, so the
  // series is added first and the caller must already have added both axes.
  chart->addSeries(series);
  series->attachAxis(x);
  series->attachAxis(y);
  return series;
}

// Widens the range by 5% of its span at each end: 0..100 becomes -5..105. A flat range would leave
// the axis no height, so it gets 5% of the value, at least 1: 400 becomes 380..420, and 0 becomes
// -1..1.
void Pad(double& low, double& high) {
  const double span = high - low;
  const double pad = span > 0 ? span * 0.05 : std::max(1.0, std::abs(high) * 0.05);
  low -= pad;
  high += pad;
}

}  // namespace

ChartWindow::ChartWindow(const ReportHistory& history, QWidget* parent)
    : QWidget(parent, Qt::Window), history_(history) {
  setObjectName(QStringLiteral("ChartWindow"));
  setWindowTitle(QStringLiteral("VELK Chart"));
  resize(900, 640);

  const QString square = QStringLiteral("Perfect Square");
  countChart_ = new QChart;
  countChart_->setTitle(QStringLiteral("Prime Count and Log Count"));
  countX_ = MakeAxis(square);
  countY_ = MakeAxis(QStringLiteral("Prime Count, Log Count"));
  countChart_->addAxis(countX_, Qt::AlignBottom);
  countChart_->addAxis(countY_, Qt::AlignLeft);
  primeCount_ = MakeSeries(QStringLiteral("Prime Count"), countChart_, countX_, countY_);
  logCount_ = MakeSeries(QStringLiteral("Log Count"), countChart_, countX_, countY_);

  differenceChart_ = new QChart;
  differenceChart_->setTitle(QStringLiteral("Difference"));
  differenceX_ = MakeAxis(square);
  differenceY_ = MakeAxis(QStringLiteral("Difference"));
  differenceChart_->addAxis(differenceX_, Qt::AlignBottom);
  differenceChart_->addAxis(differenceY_, Qt::AlignLeft);
  difference_ =
      MakeSeries(QStringLiteral("Difference"), differenceChart_, differenceX_, differenceY_);

  for (QChart* chart : {countChart_, differenceChart_}) {
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setAnimationOptions(QChart::NoAnimation);
  }

  auto* splitter = new QSplitter(Qt::Vertical, this);
  countView_ = new ZoomView(
      countChart_, [this] { ResetZoom(); }, splitter);
  countView_->setObjectName(QStringLiteral("CountView"));
  differenceView_ = new ZoomView(
      differenceChart_, [this] { ResetZoom(); }, splitter);
  differenceView_->setObjectName(QStringLiteral("DifferenceView"));
  splitter->addWidget(countView_);
  splitter->addWidget(differenceView_);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);

  // Both panels show the same stretch of the run.
  connect(countX_, &QValueAxis::rangeChanged, this, [this] { UserZoomed(countX_); });
  connect(differenceX_, &QValueAxis::rangeChanged, this, [this] { UserZoomed(differenceX_); });
  // The vertical axes are not coupled to each other, but a change to either one still ends
  // following.
  connect(countY_, &QValueAxis::rangeChanged, this, [this] { UserZoomed(countY_); });
  connect(differenceY_, &QValueAxis::rangeChanged, this, [this] { UserZoomed(differenceY_); });

  connect(primeCount_, &QLineSeries::hovered, this,
          [this](const QPointF& p, bool state) { Hover(countView_, p, state); });
  connect(logCount_, &QLineSeries::hovered, this,
          [this](const QPointF& p, bool state) { Hover(countView_, p, state); });
  connect(difference_, &QLineSeries::hovered, this,
          [this](const QPointF& p, bool state) { Hover(differenceView_, p, state); });

  timer_.setInterval(kRefreshMs);
  connect(&timer_, &QTimer::timeout, this, [this] { Refresh(); });
  Refresh();
}

void ChartWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Catches up at once with whatever was reported while the timer stood still, rather than one
  // interval later.
  Refresh();
  timer_.start();
}

void ChartWindow::hideEvent(QHideEvent* event) {
  // A closed chart costs the run nothing.
  timer_.stop();
  QWidget::hideEvent(event);
}

void ChartWindow::Refresh() {
  // This must come before the size comparison, because Rebuild resets tracked_ and counts up to
  // the present size. grew is then false, which is why Rebuild applies the ranges itself.
  if (history_.Generation() != generation_) Rebuild();
  const std::size_t size = history_.Size();
  const bool grew = tracked_ != size;
  TrackExtent();
  if (size > kDecimateAbove) {
    // Selecting again walks the history, so it happens only for new points, a changed view or the
    // first time above the limit.
    if (grew || decimationStale_ || !decimated_) Redecimate();
  } else {
    if (decimated_) Rebuild();  // fewer lines again: only after the history was cleared
    AppendNew();
  }
  if (grew && following_) ApplyRanges();
}

void ChartWindow::Rebuild() {
  generation_ = history_.Generation();
  primeCount_->clear();
  logCount_->clear();
  difference_->clear();
  primeCountPoints_.clear();
  logCountPoints_.clear();
  differencePoints_.clear();
  shown_ = 0;
  tracked_ = 0;
  extent_ = {};
  decimated_ = false;
  TrackExtent();
  if (following_) ApplyRanges();
}

void ChartWindow::TrackExtent() {
  const auto& points = history_.Points();
  for (; tracked_ < points.size(); ++tracked_) {
    const ReportPoint& p = points[tracked_];
    const double countLow = std::min(p.PrimeCount, p.LogCount);
    const double countHigh = std::max(p.PrimeCount, p.LogCount);
    // The first point sets all bounds. Starting from the zeros of an empty extent would stretch
    // every axis to include 0.
    if (tracked_ == 0) {
      extent_ = {p.PerfectSquare, p.PerfectSquare, countLow, countHigh, p.Difference, p.Difference};
      continue;
    }
    extent_.xMin = std::min(extent_.xMin, p.PerfectSquare);
    extent_.xMax = std::max(extent_.xMax, p.PerfectSquare);
    extent_.countMin = std::min(extent_.countMin, countLow);
    extent_.countMax = std::max(extent_.countMax, countHigh);
    extent_.diffMin = std::min(extent_.diffMin, p.Difference);
    extent_.diffMax = std::max(extent_.diffMax, p.Difference);
  }
}

// Converts only the points from shown_ on: with 300 shown and 305 in the history, five are added
// to the lists, and each series then receives all 305.
void ChartWindow::AppendNew() {
  const auto& points = history_.Points();
  if (shown_ >= points.size()) return;
  for (std::size_t i = shown_; i < points.size(); ++i) {
    const ReportPoint& p = points[i];
    primeCountPoints_.append(QPointF(p.PerfectSquare, p.PrimeCount));
    logCountPoints_.append(QPointF(p.PerfectSquare, p.LogCount));
    differencePoints_.append(QPointF(p.PerfectSquare, p.Difference));
  }
  // One replace per series: appending a list announces every point on its
  // own, and each announcement costs the series a pass over all its points.
  primeCount_->replace(primeCountPoints_);
  logCount_->replace(logCountPoints_);
  difference_->replace(differencePoints_);
  shown_ = points.size();
}

int ChartWindow::PlotColumns() const {
  const int width = static_cast<int>(countChart_->plotArea().width());
  // The plot area can be very narrow before the window is laid out, so the selection never works
  // with fewer than 200 columns.
  return std::max(width, 200);
}

void ChartWindow::Redecimate() {
  decimated_ = true;
  decimationStale_ = false;
  shown_ = 0;
  primeCountPoints_.clear();
  logCountPoints_.clear();
  differencePoints_.clear();
  const std::span<const ReportPoint> points(history_.Points());
  double xMin = extent_.xMin;
  double xMax = extent_.xMax;
  // A zoomed view spends its columns on the visible stretch alone, so zooming in brings out more
  // detail. Reading countX_ is enough, since UserZoomed keeps both horizontal axes equal.
  if (!following_) {
    xMin = countX_->min();
    xMax = countX_->max();
  }
  const int columns = PlotColumns();
  auto draw = [&](QLineSeries* series, double ReportPoint::*y) {
    QList<QPointF> shown;
    for (std::size_t i : DecimateMinMax(points, y, xMin, xMax, columns)) {
      shown.append(QPointF(points[i].PerfectSquare, points[i].*y));
    }
    series->replace(shown);
  };
  draw(primeCount_, &ReportPoint::PrimeCount);
  draw(logCount_, &ReportPoint::LogCount);
  draw(difference_, &ReportPoint::Difference);
}

void ChartWindow::ApplyRanges() {
  if (tracked_ == 0) return;
  double xMin = extent_.xMin;
  double xMax = extent_.xMax;
  // Horizontally the data fills the panel edge to edge; only a single position is padded, so one
  // report at 100 gives 95..105.
  if (xMax <= xMin) Pad(xMin, xMax);
  double countMin = extent_.countMin;
  double countMax = extent_.countMax;
  Pad(countMin, countMax);
  double diffMin = extent_.diffMin;
  double diffMax = extent_.diffMax;
  Pad(diffMin, diffMax);
  // setRange emits rangeChanged before it returns. Without this flag UserZoomed would take the
  // call for a user's zoom and stop following.
  applyingRange_ = true;
  countX_->setRange(xMin, xMax);
  differenceX_->setRange(xMin, xMax);
  countY_->setRange(countMin, countMax);
  differenceY_->setRange(diffMin, diffMax);
  applyingRange_ = false;
}

void ChartWindow::UserZoomed(QValueAxis* changed) {
  if (applyingRange_) return;
  following_ = false;
  // Only marked here; the next Refresh selects once, however many wheel steps came before it.
  if (decimated_) decimationStale_ = true;
  // Setting the other panel's axis calls back into this method, which the flag makes return at
  // once.
  applyingRange_ = true;
  if (changed == countX_) differenceX_->setRange(countX_->min(), countX_->max());
  if (changed == differenceX_) countX_->setRange(differenceX_->min(), differenceX_->max());
  applyingRange_ = false;
}

void ChartWindow::ResetZoom() {
  following_ = true;
  countChart_->zoomReset();
  differenceChart_->zoomReset();
  following_ = true;  // zoomReset reports itself as a range change
  if (decimated_) decimationStale_ = true;
  // zoomReset restores the ranges from before the first zoom, which the run may have outgrown, so
  // the present extent is applied. Refresh would not do this unless points had arrived.
  ApplyRanges();
  Refresh();
}

QString ChartWindow::LineNear(double perfectSquare) const {
  const std::optional<std::size_t> index = history_.Nearest(perfectSquare);
  // An empty history gives an empty string, for which Qt shows no tooltip.
  if (!index) return {};
  return QString::fromStdString(ReportHistory::LineText(history_.Points()[*index]));
}

void ChartWindow::Hover(QChartView* view, const QPointF& point, bool state) {
  if (!state) {
    QToolTip::hideText();
    return;
  }
  // Only the horizontal position is looked up, so every series shows the same full report line,
  // even for a spot between two drawn points.
  QToolTip::showText(QCursor::pos(), LineNear(point.x()), view);
}

}  // namespace velk
