#include "chart/ChartWindow.h"

#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QMouseEvent>
#include <QPalette>
#include <QPen>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>
#include <utility>

#include "chart/AccessibleNames.h"
#include "chart/Decimate.h"
#include "number/NumberLimits.h"
#include "report/ReportLine.h"
#include "report/RunSummary.h"

namespace velk {
namespace {

// A chart view that zooms with the wheel or a rubber band and goes back to
// the whole run on a double click.
class ZoomView : public QChartView {
 public:
  ZoomView(QChart* chart, std::function<void()> reset,
           std::function<void(ChartWindow::Clock::duration)> painted, QWidget* parent)
      : QChartView(chart, parent), reset_(std::move(reset)), painted_(std::move(painted)) {
    setRubberBand(QChartView::RectangleRubberBand);
  }

 protected:
  void wheelEvent(QWheelEvent* event) override {
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0) return;
    // About the pointer: the point under it stays where it is, as in a map.
    const double factor = steps > 0 ? 1.25 : 0.8;
    const QRectF plot = chart()->plotArea();
    const QPointF at = chart()->mapFromScene(mapToScene(event->position().toPoint()));
    const double x = std::clamp(at.x(), plot.left(), plot.right());
    const double y = std::clamp(at.y(), plot.top(), plot.bottom());
    chart()->zoomIn(QRectF(x - (x - plot.left()) / factor, y - (y - plot.top()) / factor,
                           plot.width() / factor, plot.height() / factor));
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
    if (event->button() == Qt::LeftButton && moved.manhattanLength() < 4) {
      setRubberBand(QChartView::NoRubberBand);
      QChartView::mouseReleaseEvent(event);
      setRubberBand(QChartView::RectangleRubberBand);
      return;
    }
    QChartView::mouseReleaseEvent(event);
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    reset_();
    event->accept();
  }
  void paintEvent(QPaintEvent* event) override {
    const auto start = ChartWindow::Clock::now();
    QChartView::paintEvent(event);
    painted_(ChartWindow::Clock::now() - start);
  }

 private:
  std::function<void()> reset_;
  std::function<void(ChartWindow::Clock::duration)> painted_;
  QPoint pressedAt_;
};

// Ticks at round numbers (1, 2 or 5 times a power of ten), about six of
// them over [min, max] (fewer when fewer labels fit: `most`), never closer
// than 1: every column is a whole number, and the labels show whole numbers.
// Set before the range grows: the axis lays out its ticks for a new range
// with the interval it has at that moment.
void NiceTicks(QValueAxis* axis, double min, double max, int most = 6) {
  const double span = max - min;
  if (!(span > 0) || !std::isfinite(span)) return;
  const double raw = std::max(span / std::clamp(most, 1, 6), 1.0);
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  for (double factor : {1.0, 2.0, 5.0, 10.0}) {
    step = factor * magnitude;
    if (step >= raw) break;
  }
  axis->setTickAnchor(0);
  if (axis->tickInterval() != step) axis->setTickInterval(step);
}

QValueAxis* MakeAxis(const QString& title) {
  auto* axis = new QValueAxis;
  axis->setTitleText(title);
  // Whole numbers with digit grouping (100,000,000), through the chart's
  // locale (grouped with commas whatever the desktop's language), never 1e+08.
  axis->setLabelFormat(QStringLiteral("%.0f"));
  axis->setTickType(QValueAxis::TicksDynamic);
  return axis;
}

QLineSeries* MakeSeries(const QString& name, QChart* chart, QValueAxis* x, QValueAxis* y) {
  auto* series = new QLineSeries;
  series->setName(name);
  series->setObjectName(name);
  chart->addSeries(series);
  series->attachAxis(x);
  series->attachAxis(y);
  return series;
}

// Whole numbers with digit grouping, as on the axes.
QString Grouped(double value) {
  if (std::floor(value) == value && std::abs(value) < kExactIntegerLimit) {
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(static_cast<qlonglong>(value));
  }
  return QString::fromStdString(SummaryNumber(value));
}

QString Extreme(const std::optional<SummaryExtreme>& extreme) {
  if (!extreme) return QStringLiteral("none");
  return Grouped(extreme->value) + QStringLiteral(" at ") + Grouped(extreme->perfectSquare);
}

// "about 1 h 5 min", "about 12 s", "under a second".
QString Duration(double seconds) {
  if (!(seconds >= 1)) return QStringLiteral("under a second");
  if (!std::isfinite(seconds)) return QStringLiteral("unknown");
  const double rounded = std::round(seconds);
  if (rounded < 60) return QStringLiteral("about %1 s").arg(rounded);
  const double minutes = std::round(seconds / 60);
  if (minutes < 60) return QStringLiteral("about %1 min").arg(minutes);
  const double hours = std::floor(minutes / 60);
  if (hours < 48) {
    return QStringLiteral("about %1 h %2 min").arg(hours).arg(minutes - hours * 60);
  }
  return QStringLiteral("about %1 days").arg(Grouped(std::round(seconds / 86400)));
}

// How far the run has got through its range: the fraction, the pace and the
// time left at that pace.
QString ProgressText(const RunSummary& summary,
                     const std::optional<ReportHistory::RunRange>& range) {
  if (!range) return QStringLiteral("Progress: no run yet");
  const double total = range->last - range->first + 1;
  if (!(total > 0)) return QStringLiteral("Progress: the range holds no number to step");
  const double numbers = std::min(summary.Progress().numbers, total);
  QString text = QStringLiteral("Progress: %1 % of %2 to %3")
                     .arg(QString::number(100 * numbers / total, 'f', 2), Grouped(range->first),
                          Grouped(range->last));
  const std::optional<double> rate = summary.NumbersPerSecond();
  if (rate)
    text +=
        QStringLiteral(", ") + Grouped(std::round(*rate)) + QStringLiteral(" numbers per second");
  if (numbers >= total) return text + QStringLiteral(", done");
  if (rate && *rate > 0)
    text += QStringLiteral(", ") + Duration((total - numbers) / *rate) + QStringLiteral(" left");
  return text;
}

// The summary's figures in four lines, the progress first.
QString SummaryPanelText(const RunSummary& summary,
                         const std::optional<ReportHistory::RunRange>& range) {
  const SummaryFigures& f = summary.Figures();
  const RunProgress& progress = summary.Progress();
  QString text = ProgressText(summary, range) + QLatin1Char('\n') +
                 Grouped(static_cast<double>(f.intervals)) +
                 (f.intervals == 1 ? QStringLiteral(" interval closed, ")
                                   : QStringLiteral(" intervals closed, ")) +
                 Grouped(f.primes) + QStringLiteral(" primes counted; ") +
                 Grouped(progress.numbers) + QStringLiteral(" numbers stepped in ") +
                 QString::number(progress.seconds, 'f', 2) + QStringLiteral(" s");
  text += QStringLiteral("\nPrime Count: smallest ") + Extreme(f.smallestPrimeCount) +
          QStringLiteral(", largest ") + Extreme(f.largestPrimeCount) +
          QStringLiteral("; Difference: smallest ") + Extreme(f.smallestDifference) +
          QStringLiteral(", largest ") + Extreme(f.largestDifference);
  text += QStringLiteral("\nlargest |Prime Ratio - Log Ratio|: ");
  if (f.largestRatioGap) {
    text += QString::number(f.largestRatioGap->value, 'f', 2) +
            QStringLiteral(" percentage points at ") + Grouped(f.largestRatioGap->perfectSquare);
  } else {
    text += QStringLiteral("none");
  }
  return text;
}

// A column's name as the report line gives it.
QString ColumnName(std::size_t index) {
  const std::string_view name = ReportLine::kColumnNames[index];
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

void Pad(double& low, double& high) {
  const double span = high - low;
  const double pad = span > 0 ? span * 0.05 : std::max(1.0, std::abs(high) * 0.05);
  low -= pad;
  high += pad;
}

}  // namespace

ChartWindow::ChartWindow(const ReportHistory& history, QWidget* parent,
                         std::function<bool()> passRunning)
    : QWidget(parent, Qt::Window), history_(history), passRunning_(std::move(passRunning)) {
  setObjectName(QStringLiteral("ChartWindow"));
  setWindowTitle(QStringLiteral("VELK Chart"));
  FitScreen();
  BuildCharts();
  QSplitter* splitter = BuildPanels();
  NameForReaders(*splitter);
  AddCloseKeys();
  ApplyPalette();
  SetPanelMinimum();  // in the theme's fonts
  ConnectPlots();
  timer_.setInterval(kRefreshMs);
  connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
  Refresh();
}

// The two charts, their axes and series, named by the report line's columns.
void ChartWindow::BuildCharts() {
  const QString square = ColumnName(0);
  const QString primeCount = ColumnName(2);
  const QString logCount = ColumnName(4);
  const QString difference = ColumnName(6);
  countChart_ = new QChart;
  countChart_->setTitle(primeCount + QStringLiteral(" and ") + logCount);
  countX_ = MakeAxis(square);
  countY_ = MakeAxis(primeCount + QStringLiteral(", ") + logCount);
  countChart_->addAxis(countX_, Qt::AlignBottom);
  countChart_->addAxis(countY_, Qt::AlignLeft);
  primeCount_ = MakeSeries(primeCount, countChart_, countX_, countY_);
  logCount_ = MakeSeries(logCount, countChart_, countX_, countY_);

  differenceChart_ = new QChart;
  differenceChart_->setTitle(difference);
  differenceX_ = MakeAxis(square);
  differenceY_ = MakeAxis(difference);
  differenceChart_->addAxis(differenceX_, Qt::AlignBottom);
  differenceChart_->addAxis(differenceY_, Qt::AlignLeft);
  difference_ = MakeSeries(difference, differenceChart_, differenceX_, differenceY_);

  for (QChart* chart : {countChart_, differenceChart_}) {
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // Narrow margins: on a small screen (or at twice the scale) the lower
    // panel's labels would otherwise be cut to "...".
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setMargins(QMargins(8, 4, 8, 4));
  }
}

// The plots one above the other and the summary below, in a scroll area
// the window holds whole; returns the splitter between the plots.
QSplitter* ChartWindow::BuildPanels() {
  // The plots and the summary scroll where the window is smaller than
  // what they need whole (a small screen at twice the scale): the window
  // stays within the screen, and no axis is cut to "...".
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("ChartScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* content = new QWidget(scroll);
  auto* splitter = new QSplitter(Qt::Vertical, content);
  auto painted = [this](Clock::duration cost) {
    pacing_.Painted(cost, DrawnPoints(history_.Size()));
  };
  countView_ = new ZoomView(
      countChart_, [this] { ResetZoom(); }, painted, splitter);
  countView_->setObjectName(QStringLiteral("CountView"));
  differenceView_ = new ZoomView(
      differenceChart_, [this] { ResetZoom(); }, painted, splitter);
  differenceView_->setObjectName(QStringLiteral("DifferenceView"));
  splitter->addWidget(countView_);
  splitter->addWidget(differenceView_);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  // The run's summary: the figures the lines add up to, selectable so
  // that they can be copied.
  summary_ = new QLabel(content);
  summary_->setObjectName(QStringLiteral("Summary"));
  summary_->setTextFormat(Qt::PlainText);
  // Wrapped: its long lines would otherwise make the window wider than a
  // small screen.
  summary_->setWordWrap(true);
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  summary_->setContentsMargins(8, 4, 8, 6);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(splitter, 1);
  layout->addWidget(summary_);
  scroll->setWidget(content);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
  return splitter;
}

// The accessible names and descriptions of the window and its panels.
void ChartWindow::NameForReaders(QSplitter& splitter) {
  const QString square = ColumnName(0);
  const QString primeCount = ColumnName(2);
  const QString logCount = ColumnName(4);
  const QString difference = ColumnName(6);
  SetAccessibleRole(*this, QAccessible::Window);
  NameForAccessibility(*this, QStringLiteral("VELK Chart"),
                       primeCount + QStringLiteral(" and ") + logCount +
                           QStringLiteral(" against the ") + square + QStringLiteral(", the ") +
                           difference + QStringLiteral(" below, and the run's summary"));
  const QString zooming = QStringLiteral(
      "The wheel zooms about the pointer, a dragged rectangle zooms into it, a double click "
      "shows the whole run, hovering shows a point's report line.");
  NameForAccessibility(
      *countView_, primeCount + QStringLiteral(" and ") + logCount + QStringLiteral(" plot"),
      primeCount + QStringLiteral(" and ") + logCount + QStringLiteral(" against the ") + square +
          QStringLiteral(". ") + zooming);
  NameForAccessibility(*differenceView_, difference + QStringLiteral(" plot"),
                       difference + QStringLiteral(" (") + primeCount + QStringLiteral(" - ") +
                           logCount + QStringLiteral(") against the ") + square +
                           QStringLiteral(". ") + zooming);
  NameForAccessibility(splitter, QStringLiteral("Plots"),
                       QStringLiteral("The two plots; the handle between them shares the height"));
  NameForAccessibility(*summary_, QStringLiteral("Run summary"),
                       QStringLiteral("The run's progress and what its lines add up to"));
}

void ChartWindow::AddCloseKeys() {
  // Esc and Ctrl+W close the chart (the main window's Esc, which ends the
  // run, is the main window's alone).
  for (const QKeySequence& keys :
       {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &QWidget::close);
  }
}

void ChartWindow::ConnectPlots() {
  // Both panels show the same stretch of the run.
  connect(countX_, &QValueAxis::rangeChanged, this, [this] { UserZoomed(countX_); });
  connect(differenceX_, &QValueAxis::rangeChanged, this, [this] { UserZoomed(differenceX_); });
  connect(countY_, &QValueAxis::rangeChanged, this, [this] { UserZoomed(countY_); });
  connect(differenceY_, &QValueAxis::rangeChanged, this, [this] { UserZoomed(differenceY_); });

  connect(primeCount_, &QLineSeries::hovered, this,
          [this](const QPointF& p, bool state) { Hover(countView_, p, state); });
  connect(logCount_, &QLineSeries::hovered, this,
          [this](const QPointF& p, bool state) { Hover(countView_, p, state); });
  connect(difference_, &QLineSeries::hovered, this,
          [this](const QPointF& p, bool state) { Hover(differenceView_, p, state); });

  // As many ticks as their labels have room for, whole: fewer on a
  // small plot, never a label cut to "...".
  for (QValueAxis* axis : {countX_, countY_, differenceX_, differenceY_}) {
    connect(axis, &QValueAxis::rangeChanged, this,
            [this, axis](qreal min, qreal max) { FitTicks(axis, min, max); });
  }
  for (QChart* chart : {countChart_, differenceChart_}) {
    connect(chart, &QChart::plotAreaChanged, this, [this] {
      AlignPlots();
      for (QValueAxis* axis : {countX_, countY_, differenceX_, differenceY_}) {
        FitTicks(axis, axis->min(), axis->max());
      }
    });
  }
}

void ChartWindow::FitScreen() {
  const QScreen* where = screen();
  if (where == nullptr) return;
  // 900 x 640 where there is room; at twice the scale a 1600 x 1200 screen
  // offers 800 x 600, and the title bar and the panel need their share.
  const QRect room = where->availableGeometry();
  resize(std::min(900, room.width() * 9 / 10), std::min(640, room.height() * 9 / 10));
}

void ChartWindow::FitTicks(QValueAxis* axis, double min, double max) {
  const QChart* chart = axis == countX_ || axis == countY_ ? countChart_ : differenceChart_;
  const QRectF plot = chart->plotArea();
  const QFontMetricsF metrics(axis->labelsFont());
  int most = 6;
  if (axis->orientation() == Qt::Horizontal) {
    // Each label with a gap of half its width.
    const double widest = std::max(metrics.horizontalAdvance(Grouped(std::round(min))),
                                   metrics.horizontalAdvance(Grouped(std::round(max))));
    // Both x-axes alike (they show one stretch, their plots line up):
    // the narrower plot decides.
    const double width =
        std::min(countChart_->plotArea().width(), differenceChart_->plotArea().width());
    most = static_cast<int>(width / (1.5 * widest + 4));
  } else {
    most = static_cast<int>(plot.height() / (2 * metrics.height()));
  }
  NiceTicks(axis, min, max, most);
}

void ChartWindow::SetPanelMinimum() {
  // A panel's title, legend, x-axis labels and title, and a plot of four
  // label lines: less, and Qt would cut the labels to "...". The y-axis
  // title (rotated) needs the plot as tall as it is long.
  for (QChartView* view : {countView_, differenceView_}) {
    QChart* chart = view->chart();
    const auto* y = static_cast<const QValueAxis*>(chart->axes(Qt::Vertical).first());
    const QFontMetricsF labels(y->labelsFont());
    const double title = QFontMetricsF(chart->titleFont()).height();
    const double legend = QFontMetricsF(chart->legend()->font()).height() * 1.8;
    const double xAxis = labels.height() * 1.4 + QFontMetricsF(y->titleFont()).height() * 1.4;
    const double plot =
        std::max(4 * labels.height(),
                 1.1 * QFontMetricsF(y->titleFont()).horizontalAdvance(y->titleText()) + 8);
    view->setMinimumHeight(static_cast<int>(std::ceil(title + legend + xAxis + plot + 24)));
    view->setMinimumWidth(320);
  }
}

void ChartWindow::ApplyPalette() {
  // The chart in the desktop's colours: Qt Charts' light or dark theme for
  // the series (each legible on its own ground), the ground, texts, axes
  // and grid from the palette.
  const QPalette colours = palette();
  const QColor ground = colours.color(QPalette::Base);
  const QColor text = colours.color(QPalette::Text);
  QColor grid = colours.color(QPalette::Mid);
  if (std::abs(grid.lightness() - ground.lightness()) < 40) {
    grid =
        QColor::fromRgbF((ground.redF() + text.redF()) / 2, (ground.greenF() + text.greenF()) / 2,
                         (ground.blueF() + text.blueF()) / 2);
  }
  const bool dark = ground.lightness() < 128;
  for (QChart* chart : {countChart_, differenceChart_}) {
    chart->setTheme(dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    chart->setBackgroundBrush(ground);
    chart->setBackgroundRoundness(0);
    chart->setTitleBrush(text);
    chart->legend()->setLabelColor(text);
    for (QAbstractAxis* axis : chart->axes()) {
      axis->setLabelsColor(text);
      axis->setTitleBrush(text);
      axis->setGridLineColor(grid);
      axis->setLinePenColor(text);
    }
  }
  // The theme gives the series its colours and wide pens: thousands of
  // lines smear together in a wide one.
  for (QLineSeries* series : {primeCount_, logCount_, difference_}) {
    QPen pen = series->pen();
    pen.setWidthF(1);
    series->setPen(pen);
  }
}

void ChartWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange && countChart_ != nullptr) {
    ApplyPalette();
    SetPanelMinimum();
  }
}

void ChartWindow::AlignPlots() {
  if (aligning_) return;
  // The left edge each plot would have without the indent, and the indent
  // that brings both to the farther one. Both charts are as wide (one
  // splitter), so the right edges meet already.
  const int countLeft =
      static_cast<int>(std::lround(countChart_->plotArea().left())) - countIndent_;
  const int differenceLeft =
      static_cast<int>(std::lround(differenceChart_->plotArea().left())) - differenceIndent_;
  const int left = std::max(countLeft, differenceLeft);
  const int countIndent = left - countLeft;
  const int differenceIndent = left - differenceLeft;
  if (countIndent == countIndent_ && differenceIndent == differenceIndent_) return;
  aligning_ = true;
  auto indent = [](QChart* chart, int from, int to) {
    QMargins margins = chart->margins();
    margins.setLeft(margins.left() - from + to);
    chart->setMargins(margins);
  };
  indent(countChart_, countIndent_, countIndent);
  indent(differenceChart_, differenceIndent_, differenceIndent);
  countIndent_ = countIndent;
  differenceIndent_ = differenceIndent;
  aligning_ = false;
}

void ChartWindow::showEvent(QShowEvent* event) {
  // The screen is known for sure only now (the main window may have moved).
  if (!shownOnce_) {
    shownOnce_ = true;
    FitScreen();
  }
  QWidget::showEvent(event);
  Refresh();
  timer_.start();
}

void ChartWindow::hideEvent(QHideEvent* event) {
  // A closed chart costs the run nothing.
  timer_.stop();
  QWidget::hideEvent(event);
}

std::size_t ChartWindow::DrawnPoints(std::size_t lines) const {
  const std::size_t bound = 4 * static_cast<std::size_t>(PlotColumns()) + 2;
  return lines > kDecimateAbove || PassRunning() ? std::min(lines, bound) : lines;
}

void ChartWindow::Tick() {
  ShowSummary();  // a few lines of text: cheap enough at every tick
  if (pacing_.Due(Clock::now(), PassRunning(), DrawnPoints(history_.Size()))) Refresh();
}

void ChartWindow::Refresh() {
  const Clock::time_point start = Clock::now();
  if (history_.Generation() != generation_) {
    generation_ = history_.Generation();
    ClearSeries();
    tracked_ = 0;
    extent_ = {};
  }
  const std::size_t size = history_.Size();
  const bool grew = tracked_ != size;
  TrackExtent();
  if (grew && following_) ApplyRanges();
  const bool decimate = size > kDecimateAbove ||
                        (PassRunning() && size > 4 * static_cast<std::size_t>(PlotColumns()));
  if (decimate) {
    if (grew || decimationStale_ || !decimated_) Redecimate();
  } else {
    if (decimated_) ClearSeries();  // every line again
    AppendNew();
  }
  pacing_.Redrawn(start, Clock::now() - start, DrawnPoints(size));
  ShowSummary();
}

void ChartWindow::ShowSummary() {
  const QString text = SummaryPanelText(history_.Summary(), history_.Range());
  if (summary_->text() != text) summary_->setText(text);
}

void ChartWindow::ClearSeries() {
  primeCount_->clear();
  logCount_->clear();
  difference_->clear();
  primeCountPoints_.clear();
  logCountPoints_.clear();
  differencePoints_.clear();
  shown_ = 0;
  decimated_ = false;
}

void ChartWindow::TrackExtent() {
  const auto& points = history_.Points();
  for (; tracked_ < points.size(); ++tracked_) {
    const ReportDoubles& p = points[tracked_];
    const double countLow = std::min(p.PrimeCount, p.LogCount);
    const double countHigh = std::max(p.PrimeCount, p.LogCount);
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

void ChartWindow::AppendNew() {
  const auto& points = history_.Points();
  if (shown_ >= points.size()) return;
  for (std::size_t i = shown_; i < points.size(); ++i) {
    const ReportDoubles& p = points[i];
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
  return std::max(width, 200);
}

void ChartWindow::Redecimate() {
  if (!decimated_) ClearSeries();
  decimated_ = true;
  decimationStale_ = false;
  const std::span<const ReportDoubles> points(history_.Points());
  double xMin = extent_.xMin;
  double xMax = extent_.xMax;
  if (!following_) {
    xMin = countX_->min();
    xMax = countX_->max();
  }
  const int columns = PlotColumns();
  auto draw = [&](QLineSeries* series, double ReportDoubles::*y) {
    QList<QPointF> shown;
    for (std::size_t i : DecimateMinMax(points, y, xMin, xMax, columns)) {
      shown.append(QPointF(points[i].PerfectSquare, points[i].*y));
    }
    series->replace(shown);
  };
  draw(primeCount_, &ReportDoubles::PrimeCount);
  draw(logCount_, &ReportDoubles::LogCount);
  draw(difference_, &ReportDoubles::Difference);
}

void ChartWindow::ApplyRanges() {
  if (tracked_ == 0) return;
  double xMin = extent_.xMin;
  double xMax = extent_.xMax;
  if (xMax <= xMin) Pad(xMin, xMax);
  double countMin = extent_.countMin;
  double countMax = extent_.countMax;
  Pad(countMin, countMax);
  double diffMin = extent_.diffMin;
  double diffMax = extent_.diffMax;
  Pad(diffMin, diffMax);
  applyingRange_ = true;
  auto apply = [this](QValueAxis* axis, double min, double max) {
    FitTicks(axis, min, max);
    axis->setRange(min, max);
  };
  apply(countX_, xMin, xMax);
  apply(differenceX_, xMin, xMax);
  apply(countY_, countMin, countMax);
  apply(differenceY_, diffMin, diffMax);
  applyingRange_ = false;
}

void ChartWindow::UserZoomed(QValueAxis* changed) {
  if (applyingRange_) return;
  following_ = false;
  applyingRange_ = true;
  if (changed == countX_) differenceX_->setRange(countX_->min(), countX_->max());
  if (changed == differenceX_) countX_->setRange(differenceX_->min(), differenceX_->max());
  applyingRange_ = false;
  // The points chosen for the old x range would be drawn stretched over
  // the new one until the next refresh: a coarse line for a moment. They
  // are chosen again now, before anything is painted.
  if (decimated_ && (changed == countX_ || changed == differenceX_)) Redecimate();
}

void ChartWindow::ResetZoom() {
  // The whole run's ticks first, so that no range in between is laid out
  // with the zoomed view's fine interval.
  following_ = true;
  ApplyRanges();
  countChart_->zoomReset();
  differenceChart_->zoomReset();
  following_ = true;  // zoomReset reports itself as a range change
  if (decimated_) decimationStale_ = true;
  ApplyRanges();
  Refresh();
}

QString ChartWindow::LineNear(double perfectSquare) const {
  const std::optional<std::size_t> index = history_.Nearest(perfectSquare);
  if (!index) return {};
  return QString::fromStdString(ReportHistory::LineText(history_.Points()[*index]));
}

void ChartWindow::Hover(QChartView* view, const QPointF& point, bool state) {
  if (!state) {
    QToolTip::hideText();
    return;
  }
  QToolTip::showText(QCursor::pos(), LineNear(point.x()), view);
}

}  // namespace velk
