// ChartWindow: "VELK Chart", a top-level window that plots every report line
// of the history while the run goes on: Prime Count and Log Count against
// the Perfect Square, and the Difference on a second panel; below them the
// run's summary, also kept up while the run goes on.
#pragma once

#include <QList>
#include <QPointF>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "chart/RedrawPacing.h"
#include "chart/ReportHistory.h"

class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QSplitter;
class QValueAxis;

namespace velk {

class ChartWindow : public QWidget {
  Q_OBJECT
 public:
  using Clock = RedrawPacing::Clock;

  // The window takes the pass's lines every 40 ms; the chart looks for new lines
  // this often.
  static constexpr int kRefreshMs = 300;
  // Beyond this many lines a series draws only the first, last, lowest and
  // highest point of each pixel column of the visible range. While a pass
  // runs, already beyond four points per pixel column, so that a redraw
  // costs the same however long the run.
  static constexpr std::size_t kDecimateAbove = 100000;

  // history must outlive the window. passRunning tells whether the scan is
  // under way; without it a pass is always assumed. parent only ties the
  // lifetimes: the chart is a window of its own.
  explicit ChartWindow(const ReportHistory& history, QWidget* parent = nullptr,
                       std::function<bool()> passRunning = {});

  // Brings the series and axes up to date with the history now.
  void Refresh();
  // The timer's refresh: during a pass only when the redraw's cost allows
  // it (RedrawPacing).
  void Tick();

  // Back to the whole run, following new lines again (a double click).
  void ResetZoom();
  // Whether the axes follow the run (no zoom in effect).
  bool Following() const noexcept { return following_; }
  bool Decimated() const noexcept { return decimated_; }

  // The report line nearest to a Perfect Square: the hover tooltip's text.
  QString LineNear(double perfectSquare) const;

  QLineSeries* PrimeCountSeries() const noexcept { return primeCount_; }
  QLineSeries* LogCountSeries() const noexcept { return logCount_; }
  QLineSeries* DifferenceSeries() const noexcept { return difference_; }
  QChartView* CountView() const noexcept { return countView_; }
  QLabel* SummaryLabel() const noexcept { return summary_; }
  QChartView* DifferenceView() const noexcept { return differenceView_; }

 protected:
  void showEvent(QShowEvent* event) override;
  // A new palette (the desktop's theme changed) recolours the plots.
  void changeEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  struct Extent {
    double xMin = 0, xMax = 0, countMin = 0, countMax = 0, diffMin = 0, diffMax = 0;
  };

  bool PassRunning() const { return passRunning_ ? passRunning_() : true; }
  void ClearSeries();
  void AppendNew();
  void Redecimate();
  void TrackExtent();
  void ApplyRanges();
  void UserZoomed(QValueAxis* changed);
  // The opening size, within the screen the window opens on.
  void FitScreen();
  // The phases of the constructor, in this order.
  void BuildCharts();
  QSplitter* BuildPanels();
  void NameForReaders(QSplitter& splitter);
  void AddCloseKeys();  // Esc and Ctrl+W
  void ConnectPlots();  // the zoom, hover and ticks of the two plots
  // The axis's ticks for [min, max]: round steps, no more than its labels
  // have room for whole.
  void FitTicks(QValueAxis* axis, double min, double max);
  // Each panel at least as tall as its axes need whole.
  void SetPanelMinimum();
  // Series, ground, texts, axes and grid in the palette's colours.
  void ApplyPalette();
  // The two plot areas at one left edge, so that their x-axes line up
  // (the y-axes' labels differ in width).
  void AlignPlots();
  void Hover(QChartView* view, const QPointF& point, bool state);
  void ShowSummary();
  int PlotColumns() const;
  // How many points the series hold for so many lines.
  std::size_t DrawnPoints(std::size_t lines) const;

  const ReportHistory& history_;
  std::function<bool()> passRunning_;
  QTimer timer_;

  QChart* countChart_ = nullptr;
  QChart* differenceChart_ = nullptr;
  QChartView* countView_ = nullptr;
  QChartView* differenceView_ = nullptr;
  QLineSeries* primeCount_ = nullptr;
  QLineSeries* logCount_ = nullptr;
  QLineSeries* difference_ = nullptr;
  QValueAxis* countX_ = nullptr;
  QValueAxis* countY_ = nullptr;
  QValueAxis* differenceX_ = nullptr;
  QValueAxis* differenceY_ = nullptr;
  QLabel* summary_ = nullptr;

  // What the series show while they are not decimated.
  QList<QPointF> primeCountPoints_;
  QList<QPointF> logCountPoints_;
  QList<QPointF> differencePoints_;

  std::uint64_t generation_ = ~std::uint64_t{0};
  std::size_t shown_ = 0;    // history lines in the series (not decimated)
  std::size_t tracked_ = 0;  // history lines in extent_
  Extent extent_;
  bool following_ = true;
  bool decimated_ = false;
  bool decimationStale_ = false;
  bool applyingRange_ = false;
  bool shownOnce_ = false;
  bool aligning_ = false;
  // What AlignPlots added to each chart's left margin.
  int countIndent_ = 0;
  int differenceIndent_ = 0;

  // When the next redraw is due during a pass, from what redraws cost.
  RedrawPacing pacing_;
};

}  // namespace velk
