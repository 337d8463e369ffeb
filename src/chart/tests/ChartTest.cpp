// GUI tests of List1's context menu and the chart, on the offscreen
// platform: a real Form1 driven through its controls, the feature installed
// on it by InstallListMenu and the history fed from AppendLine as the
// window's hook does; the clipboard, messages and the file dialog go
// through seams, so nothing modal ever waits.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGraphicsTextItem>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QValueAxis>
#include <QtTest>
#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "chart/ChartWindow.h"
#include "chart/CsvExport.h"
#include "chart/Decimate.h"
#include "chart/ReportHistory.h"
#include "report/ReportRecord.h"
#include "testing/GoldenLines.h"
#include "testing/PassGate.h"
#include "testing/TempFolder.h"
#include "window/Form1.h"
#include "window/ListMenu.h"

using velk::ChartWindow;
using velk::Form1;
using velk::ListMenu;
using velk::ReportDoubles;
using velk::ReportHistory;

namespace {

using Columns = std::array<double, 7>;

Columns ColumnsOf(const ReportDoubles& p) {
  return {p.PerfectSquare, p.IntervalCount, p.PrimeCount, p.PrimeRatio,
          p.LogCount,      p.LogRatio,      p.Difference};
}

// The lines of a pass over 1 to 100.
const QStringList kFirstTen = [] {
  QStringList lines;
  for (const std::string& line : velk::testing::kLines1To100) lines << QString::fromStdString(line);
  return lines;
}();

// Form1 with the menu installed again with recording seams on the window's
// own history, in a fresh results folder; onLine hears of every line.
class ChartedForm : public Form1 {
 public:
  explicit ChartedForm(const QString& folder, Form1::Seams formSeams, ListMenu::Seams menuSeams)
      : Form1(folder.toStdString(), std::move(formSeams)), history(History()) {
    menu = velk::InstallListMenu(*this, history, std::move(menuSeams));
  }
  void AppendLine(const std::string& line) {
    lines << QString::fromStdString(line);
    Form1::AppendLine(line);
    if (onLine) onLine(history.Appended());
  }
  // The pass's lines, heard one by one (each with the reports before it).
  void AddReportLines(const std::vector<velk::PassRelay::Line>& batch,
                      const std::vector<std::size_t>& reports) override {
    for (std::size_t i = 0; i <= batch.size(); ++i) {
      std::vector<std::size_t> before;
      for (const std::size_t at : reports) {
        if (at == i) before.push_back(0);
      }
      if (i == batch.size()) {
        Form1::AddReportLines({}, before);
        break;
      }
      lines << QString::fromStdString(batch[i].text);
      Form1::AddReportLines({batch[i]}, before);
      if (onLine) onLine(history.Appended());
    }
  }

  QStringList lines;  // every line the scan emitted, in order
  const ReportHistory& history;
  ListMenu* menu = nullptr;
  std::function<void(std::uint64_t)> onLine;
};

struct Harness {
  Harness() {
    Form1::Seams formSeams;
    formSeams.message = [this](const QString& text) { formMessages << text; };
    formSeams.clipboard = [this](const QString& text) { keyClipboard = text; };
    formSeams.endProgram = [this] { ++endCalls; };
    ListMenu::Seams menuSeams;
    menuSeams.message = [this](const QString& text) { menuMessages << text; };
    menuSeams.clipboard = [this](const QString& text) {
      ++menuClipboardCalls;
      if (clipboardFailure) throw std::runtime_error("The clipboard can't be opened.");
      menuClipboard = text;
    };
    menuSeams.saveFileName = [this] {
      ++dialogCalls;
      return savePath;
    };
    menuSeams.passRunning = [this] { return form->PassRunning(); };
    formSeams.passReport = gate.Hook();
    form = std::make_unique<ChartedForm>(QString::fromStdString(dir.Path()), formSeams, menuSeams);
    form->show();
  }

  template <class T>
  T* Get(const char* name) const {
    T* widget = form->findChild<T*>(QString::fromLatin1(name));
    if (widget == nullptr) qFatal("no control %s", name);
    return widget;
  }
  QListWidget* List1() const { return Get<QListWidget>("List1"); }
  ListMenu& Menu() const { return *form->menu; }

  // One pass from 1 to `to`; returns when the pass has finished.
  void Run(const char* to) {
    Get<QLineEdit>("txTo")->setText(QString::fromLatin1(to));
    Click();
    QCoreApplication::processEvents();
  }
  // A click on Command1, and the pass it starts to its end.
  void Click() {
    QEventLoop ended;
    QObject::connect(form.get(), &Form1::PassEnded, &ended, &QEventLoop::quit);
    Get<QPushButton>("Command1")->click();
    if (form->PassRunning()) ended.exec();
  }

  // Opens the chart at a size where its axes and plot areas are laid out.
  ChartWindow* OpenChart() {
    Menu().ShowChart();
    ChartWindow* chart = Menu().Chart();
    chart->resize(800, 600);
    QCoreApplication::processEvents();
    return chart;
  }

  // A pass held when the test ends goes (the window stops it).
  ~Harness() {
    gate.Release();
    form.reset();
  }

  velk::testing::TempFolder dir;
  velk::testing::PassGate gate;
  std::unique_ptr<ChartedForm> form;
  QStringList formMessages;
  QStringList menuMessages;
  QString keyClipboard;
  QString menuClipboard;
  int menuClipboardCalls = 0;
  bool clipboardFailure = false;
  QString savePath;
  int dialogCalls = 0;
  int endCalls = 0;
};

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// The series' x values, to compare with the history.
std::vector<double> Xs(const QLineSeries* series) {
  std::vector<double> xs;
  for (const QPointF& p : series->points()) xs.push_back(p.x());
  return xs;
}

void ExpectSeriesFollowHistory(const ChartWindow& chart, const ReportHistory& history) {
  const auto& points = history.Points();
  QCOMPARE(chart.PrimeCountSeries()->count(), qsizetype(points.size()));
  QCOMPARE(chart.LogCountSeries()->count(), qsizetype(points.size()));
  QCOMPARE(chart.DifferenceSeries()->count(), qsizetype(points.size()));
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto at = static_cast<qsizetype>(i);
    QCOMPARE(chart.PrimeCountSeries()->at(at),
             QPointF(points[i].PerfectSquare, points[i].PrimeCount));
    QCOMPARE(chart.LogCountSeries()->at(at), QPointF(points[i].PerfectSquare, points[i].LogCount));
    QCOMPARE(chart.DifferenceSeries()->at(at),
             QPointF(points[i].PerfectSquare, points[i].Difference));
  }
}

std::string SyntheticLine(double square, double prime, double log) {
  return QString("%1 , 100 , %2 , 1.5 , %3 , 1.2 , %4")
      .arg(square, 0, 'f', 0)
      .arg(prime, 0, 'f', 0)
      .arg(log, 0, 'f', 0)
      .arg(prime - log, 0, 'f', 0)
      .toStdString();
}

}  // namespace

class ChartTest : public QObject {
  Q_OBJECT

 private slots:
  // --- ReportHistory -------------------------------------------------------

  void ParseLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QList<double>>("columns");
    auto row = [](const char* name, const char* line, QList<double> columns) {
      QTest::newRow(name) << QString::fromLatin1(line) << true << columns;
    };
    auto bad = [](const char* name, const char* line) {
      QTest::newRow(name) << QString::fromLatin1(line) << false << QList<double>{};
    };
    row("first line, lone points", "1 , 1 , 0 , . , 0 , . , 0", {1, 1, 0, 0, 0, 0, 0});
    row("two decimals", "4 , 3 , 2 , 66.67 , 1 , 33.33 , 1", {4, 3, 2, 66.67, 1, 33.33, 1});
    row("trailing point", "9 , 5 , 2 , 40. , 1 , 20. , 1", {9, 5, 2, 40, 1, 20, 1});
    row("leading point", "4 , 4 , 1 , .5 , 1 , 25. , 0", {4, 4, 1, 0.5, 1, 25, 0});
    row("negative difference", "1024 , 63 , 8 , 12.7 , 11 , 17.46 , -3",
        {1024, 63, 8, 12.7, 11, 17.46, -3});
    row("exponents", "1E+16 , 2E+08 , 5430000 , 2.72 , 5420000 , 2.71 , 10000",
        {1e16, 2e8, 5430000, 2.72, 5420000, 2.71, 10000});
    row("signed exponent and decimal",
        "1.0000000000000002E+16 , 200000001 , 5 , 2.5E-06 , 5 , 2.5E-06 , 0",
        {1.0000000000000002e16, 200000001, 5, 2.5e-6, 5, 2.5e-6, 0});
    row("wide decimal", "79228162514264337593543950335 , 1 , 0 , . , 0 , . , 0",
        {7.9228162514264337593543950335e28, 1, 0, 0, 0, 0, 0});
    bad("empty", "");
    bad("text", "Perfect Square, Interval Count");
    bad("six columns", "4 , 3 , 2 , 66.67 , 1 , 33.33");
    bad("eight columns", "4 , 3 , 2 , 66.67 , 1 , 33.33 , 1 , 1");
    bad("empty column", "4 , , 2 , 66.67 , 1 , 33.33 , 1");
    bad("trailing text", "4 , 3x , 2 , 66.67 , 1 , 33.33 , 1");
    bad("two points", "4 , 3 , 2 , .. , 1 , 33.33 , 1");
    bad("infinite", "inf , 3 , 2 , 1 , 1 , 1 , 1");
  }
  void ParseLine() {
    QFETCH(QString, line);
    QFETCH(bool, valid);
    QFETCH(QList<double>, columns);
    const std::optional<ReportDoubles> point = ReportHistory::ParseLine(line.toStdString());
    QCOMPARE(point.has_value(), valid);
    if (!valid) return;
    const Columns got = ColumnsOf(*point);
    for (int i = 0; i < 7; ++i) QCOMPARE(got[std::size_t(i)], columns[i]);

    ReportHistory history;
    QVERIFY(history.Append(line.toStdString()));
    QCOMPARE(history.Size(), std::size_t{1});
  }

  void RejectedLinesAreCountedNotKept() {
    ReportHistory history;
    QVERIFY(history.Append("4 , 3 , 2 , 66.67 , 1 , 33.33 , 1"));
    QVERIFY(!history.Append("garbage"));
    QCOMPARE(history.Size(), std::size_t{1});
    QCOMPARE(history.Appended(), std::uint64_t{1});
    QCOMPARE(history.Rejected(), std::uint64_t{1});
  }

  // The tooltip and the CSV export rebuild the line from its numbers: the
  // same text again, also a 16-digit Perfect Square (a double would show
  // it in its exponent form) and a negative Difference.
  void LineTextRebuildsTheLine() {
    QStringList lines = kFirstTen;
    lines << "9007199136250225 , 189812531 , 5000000 , 2.63 , 4999000 , 2.63 , 1000"
          << "1000000000000000 , 63245553 , 1820000 , 2.88 , 1830000 , 2.89 , -10000"
          << "1024 , 63 , 8 , 12.7 , 11 , 17.46 , -3";
    for (const QString& line : lines) {
      const auto point = ReportHistory::ParseLine(line.toStdString());
      QVERIFY2(point, qPrintable(line));
      QCOMPARE(QString::fromStdString(ReportHistory::LineText(*point)), line);
    }
  }

  void ThinningBoundsTheMemory() {
    constexpr std::size_t kCapacity = 8;
    ReportHistory history(kCapacity);
    const std::uint64_t before = history.Generation();
    for (int i = 1; i <= 100; ++i) {
      QVERIFY(history.Append(SyntheticLine(double(i) * i, i, i)));
      QVERIFY(history.Size() < kCapacity);
    }
    QCOMPARE(history.Appended(), std::uint64_t{100});
    QVERIFY(history.Stride() > 1);
    QVERIFY(history.Generation() != before);
    // Evenly spread: the kept lines are every Stride()-th line from the first.
    for (std::size_t i = 0; i < history.Size(); ++i) {
      const double line = double(i * history.Stride() + 1);
      QCOMPARE(history.Points()[i].PerfectSquare, line * line);
    }
  }

  // The scan takes back a batch it could not write and appends its lines
  // anew: the history forgets them, thinned or not, and then follows the
  // appended lines as if the batch had never come.
  void RetractForgetsTheNewestLines() {
    for (const std::size_t capacity : {std::size_t{1000}, std::size_t{8}}) {
      ReportHistory taken(capacity);
      ReportHistory straight(capacity);
      for (int i = 1; i <= 60; ++i) QVERIFY(taken.Append(SyntheticLine(double(i) * i, i, i)));
      const std::uint64_t before = taken.Generation();
      taken.Retract(7);
      QCOMPARE(taken.Appended(), std::uint64_t{53});
      QVERIFY(taken.Generation() != before);
      for (int i = 54; i <= 100; ++i) QVERIFY(taken.Append(SyntheticLine(double(i) * i, i, i)));
      for (int i = 1; i <= 53; ++i) QVERIFY(straight.Append(SyntheticLine(double(i) * i, i, i)));
      for (int i = 54; i <= 100; ++i) QVERIFY(straight.Append(SyntheticLine(double(i) * i, i, i)));
      QCOMPARE(taken.Appended(), straight.Appended());
      QCOMPARE(taken.Stride(), straight.Stride());
      QVERIFY2(taken.Points() == straight.Points(), qPrintable(QString::number(capacity)));
      // The summary counts every line once, thinned out or not.
      QVERIFY(taken.Summary().Figures() == straight.Summary().Figures());
      QCOMPARE(taken.Summary().Figures().intervals, std::uint64_t{100});
      taken.Retract(1000);  // more than there are: all
      QCOMPARE(taken.Size(), std::size_t{0});
      QCOMPARE(taken.Appended(), std::uint64_t{0});
      QCOMPARE(taken.Summary().Figures().intervals, std::uint64_t{0});
    }
  }

  void NearestLine() {
    struct Case {
      const char* name;
      std::vector<double> squares;
      double at;
      std::size_t expected;
    };
    const std::vector<Case> cases = {
        {"exact", {1, 4, 9, 16}, 9, 2},
        {"between, nearer the lower", {1, 4, 9, 16}, 12, 2},
        {"between, nearer the upper", {1, 4, 9, 16}, 13, 3},
        {"before the first", {1, 4, 9, 16}, -5, 0},
        {"after the last", {1, 4, 9, 16}, 1e9, 3},
        {"unsorted", {100, 4, 9, 50}, 45, 3},
    };
    for (const Case& c : cases) {
      ReportHistory history;
      for (double s : c.squares) history.Append(SyntheticLine(s, 1, 1));
      const auto nearest = history.Nearest(c.at);
      QVERIFY2(nearest, c.name);
      QVERIFY2(*nearest == c.expected, c.name);
    }
    QVERIFY(!ReportHistory().Nearest(4));
  }

  // --- Decimation, against a plain per-column scan -----------------------

  void DecimationKeepsEveryColumnsExtremes() {
    for (unsigned seed = 1; seed <= 60; ++seed) {
      std::mt19937 random(seed);
      const int count = std::uniform_int_distribution<int>(0, 3000)(random);
      const int columns = std::uniform_int_distribution<int>(1, 300)(random);
      const bool sorted = seed % 3 != 0;
      std::vector<ReportDoubles> points(static_cast<std::size_t>(count));
      std::uniform_real_distribution<double> xs(0, 1000);
      std::uniform_int_distribution<int> ys(-50, 50);  // ties on purpose
      for (ReportDoubles& p : points) {
        p.PerfectSquare = xs(random);
        p.PrimeCount = ys(random);
      }
      if (sorted) {
        std::sort(points.begin(), points.end(), [](const ReportDoubles& a, const ReportDoubles& b) {
          return a.PerfectSquare < b.PerfectSquare;
        });
      }
      const double xMin = xs(random) * 0.5;
      const double xMax = xMin + xs(random) * 0.6;
      const auto kept =
          velk::DecimateMinMax(points, &ReportDoubles::PrimeCount, xMin, xMax, columns);
      const QByteArray where = QByteArray("seed ") + QByteArray::number(seed);

      QVERIFY2(std::is_sorted(kept.begin(), kept.end()), where);
      QVERIFY2(std::adjacent_find(kept.begin(), kept.end()) == kept.end(), where);
      QVERIFY2(kept.size() <= 4 * std::size_t(columns) + 2, where);

      // Plain scan: per column the lowest and highest value, and the nearest
      // point on either side of the range.
      const double kInf = std::numeric_limits<double>::infinity();
      std::vector<double> low(std::size_t(columns), kInf), high(std::size_t(columns), -kInf);
      std::vector<double> keptLow(std::size_t(columns), kInf),
          keptHigh(std::size_t(columns), -kInf);
      constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
      std::vector<std::size_t> firstIn(std::size_t(columns), kNone),
          lastIn(std::size_t(columns), kNone);
      double left = -kInf, right = kInf;
      auto columnOf = [&](double x) {
        return std::min(std::size_t((x - xMin) / (xMax - xMin) * columns),
                        std::size_t(columns) - 1);
      };
      for (const ReportDoubles& p : points) {
        if (p.PerfectSquare < xMin) {
          left = std::max(left, p.PerfectSquare);
        } else if (p.PerfectSquare > xMax) {
          right = std::min(right, p.PerfectSquare);
        } else {
          const std::size_t c = columnOf(p.PerfectSquare);
          const auto index = std::size_t(&p - points.data());
          if (firstIn[c] == kNone) firstIn[c] = index;
          lastIn[c] = index;
          low[c] = std::min(low[c], p.PrimeCount);
          high[c] = std::max(high[c], p.PrimeCount);
        }
      }
      bool keptLeft = left == -kInf, keptRight = right == kInf;
      for (std::size_t i : kept) {
        const ReportDoubles& p = points[i];
        if (p.PerfectSquare < xMin) {
          QVERIFY2(p.PerfectSquare == left, where);
          keptLeft = true;
        } else if (p.PerfectSquare > xMax) {
          QVERIFY2(p.PerfectSquare == right, where);
          keptRight = true;
        } else {
          const std::size_t c = columnOf(p.PerfectSquare);
          keptLow[c] = std::min(keptLow[c], p.PrimeCount);
          keptHigh[c] = std::max(keptHigh[c], p.PrimeCount);
        }
      }
      QVERIFY2(keptLeft && keptRight, where);
      for (std::size_t c = 0; c < std::size_t(columns); ++c) {
        if (firstIn[c] == kNone) continue;
        QVERIFY2(std::binary_search(kept.begin(), kept.end(), firstIn[c]), where);
        QVERIFY2(std::binary_search(kept.begin(), kept.end(), lastIn[c]), where);
      }
      QVERIFY2(keptLow == low, where);
      QVERIFY2(keptHigh == high, where);
    }
  }

  // --- CSV ----------------------------------------------------------------

  void CsvTextIsNumbersUnderFieldNames() {
    // velk-scan --format csv's bytes for the same lines: every column a
    // number, the lone point and "40." included.
    QCOMPARE(velk::CsvText({"1 , 1 , 0 , . , 0 , . , 0", "9 , 5 , 2 , 40. , 1 , 20. , 1"}),
             QString("perfect_square,interval_count,prime_count,prime_ratio,log_count,log_ratio,"
                     "difference\n1,1,0,0,0,0,0\n9,5,2,40,1,20,1\n"));
  }

  // --- The menu on a real window -------------------------------------------

  void MenuHasItsThreeEntries() {
    Harness h;
    QMenu* menu = h.Menu().Menu();
    QStringList texts;
    for (const QAction* action : menu->actions()) texts << action->text();
    QCOMPARE(texts, (QStringList{"Copy", "Show Chart", "Export CSV..."}));
    QCOMPARE(h.List1()->contextMenuPolicy(), Qt::CustomContextMenu);
    QCOMPARE(h.List1()->findChild<QMenu*>("ListMenu"), menu);

    // Installing again replaces the menu: one menu pops up, not two.
    h.Menu().ShowChart();
    ReportHistory other;
    ListMenu* again = velk::InstallListMenu(*h.form, other);
    QVERIFY(again != nullptr);
    QCOMPARE(h.form->findChildren<ListMenu*>().size(), qsizetype(1));
    QCOMPARE(h.List1()->findChildren<QMenu*>("ListMenu").size(), qsizetype(1));
    QCOMPARE(h.form->findChildren<ChartWindow*>().size(), qsizetype(0));
    QWidget* viewport = h.List1()->viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            viewport->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(viewport, &event);
    QVERIFY(again->Menu()->isVisible());
    again->Menu()->hide();
    h.form->menu = again;
  }

  void ContextMenuOpensWithoutWaiting() {
    struct Case {
      const char* name;
      QContextMenuEvent::Reason reason;
    };
    for (const Case& c : {Case{"right click", QContextMenuEvent::Mouse},
                          Case{"menu key", QContextMenuEvent::Keyboard}}) {
      Harness h;
      QWidget* viewport = h.List1()->viewport();
      QContextMenuEvent event(c.reason, QPoint(10, 10), viewport->mapToGlobal(QPoint(10, 10)));
      QCoreApplication::sendEvent(viewport, &event);  // returns: the menu pops up
      QVERIFY2(h.Menu().Menu()->isVisible(), c.name);
      h.Menu().Menu()->hide();
    }
  }

  void CopyWithoutASelectionEqualsTheCKey() {
    // With nothing selected the menu's Copy is the C key's; the selection
    // itself is Form1Test's.
    struct Case {
      const char* name;
      const char* to;  // nothing: no run
    };
    for (const Case& c :
         {Case{"empty list", nullptr}, Case{"1 to 100", "100"}, Case{"1 to 10000", "10000"}}) {
      Harness h;
      if (c.to != nullptr) h.Run(c.to);
      h.List1()->clearSelection();
      QTest::keyClick(h.form.get(), Qt::Key_C);
      h.Menu().CopyAction()->trigger();
      QCOMPARE(h.menuClipboardCalls, 1);
      QVERIFY2(h.menuClipboard == h.keyClipboard, c.name);
      QCOMPARE(h.menuClipboard.count("\r\n"), qsizetype(h.List1()->count()));
    }
    Harness h;
    h.Run("100");
    h.List1()->clearSelection();
    h.Menu().Copy();
    QCOMPARE(h.menuClipboard, kFirstTen.join("\r\n") + "\r\n");
  }

  void CopyFailureIsShown() {
    Harness h;
    h.clipboardFailure = true;
    h.Menu().CopyAction()->trigger();
    QCOMPARE(h.menuMessages, QStringList{"The clipboard can't be opened."});
  }

  void ExportWritesHeaderAndOneRowPerLine() {
    Harness h;
    h.Run("10000");
    h.savePath = QString::fromStdString(h.dir.File("out.csv"));
    h.Menu().ExportAction()->trigger();
    QCOMPARE(h.dialogCalls, 1);
    QVERIFY(h.menuMessages.isEmpty());
    const QList<QByteArray> records = ReadAll(h.savePath).split('\n');
    // 100 lines, the header, and the empty rest after the last LF.
    QCOMPARE(records.size(), qsizetype(h.List1()->count() + 2));
    QCOMPARE(records.first(), QByteArray("perfect_square,interval_count,prime_count,prime_ratio,"
                                         "log_count,log_ratio,difference"));
    QCOMPARE(records[1], QByteArray("1,1,0,0,0,0,0"));
    QCOMPARE(records[3], QByteArray("9,5,2,40,1,20,1"));
    for (int i = 0; i < h.List1()->count(); ++i) {
      QCOMPARE(records[i + 1], QByteArray::fromStdString(
                                   velk::CsvRecord(h.List1()->item(i)->text().toStdString())));
    }
    QVERIFY(records.last().isEmpty());
  }

  void ExportCancelledWritesNothing() {
    Harness h;
    h.Run("100");
    h.savePath.clear();
    h.Menu().ExportCsv();
    QCOMPARE(h.dialogCalls, 1);
    QVERIFY(h.menuMessages.isEmpty());
    QCOMPARE(QDir(QString::fromStdString(h.dir.Path())).entryList({"*.csv"}, QDir::Files).size(),
             qsizetype(0));
  }

  void ExportFailureNamesPathAndReason() {
    Harness h;
    h.Run("100");
    h.savePath = QString::fromStdString(h.dir.File("missing/folder/out.csv"));
    h.Menu().ExportCsv();
    QCOMPARE(h.menuMessages.size(), qsizetype(1));
    const QString message = h.menuMessages.first();
    QVERIFY2(message.contains(QDir::toNativeSeparators(h.savePath)), qPrintable(message));
    QVERIFY2(
        message.contains("could not be written: ") && !message.endsWith("could not be written: "),
        qPrintable(message));
    QVERIFY(h.formMessages.isEmpty());
  }

  void ExportReplacesAnEarlierFile() {
    Harness h;
    h.savePath = QString::fromStdString(h.dir.File("out.csv"));
    {
      QFile old(h.savePath);
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write("old text that is longer than an empty export would be\r\n");
    }
    h.Menu().ExportCsv();  // empty list: the header alone
    QCOMPARE(ReadAll(h.savePath), velk::CsvText({}).toUtf8());
  }

  // --- The chart on a real window ----------------------------------------

  void ChartWindowLooks() {
    Harness h;
    h.Menu().ShowChartAction()->trigger();
    ChartWindow* chart = h.Menu().Chart();
    QVERIFY(chart != nullptr);
    QVERIFY(chart->isVisible());
    QVERIFY(chart->isWindow());
    QCOMPARE(chart->windowTitle(), QString("VELK Chart"));
    QVERIFY(chart->minimumSize() != chart->maximumSize());  // resizable
    QCOMPARE(chart->PrimeCountSeries()->name(), QString("Prime Count"));
    QCOMPARE(chart->LogCountSeries()->name(), QString("Log Count"));
    QCOMPARE(chart->DifferenceSeries()->name(), QString("Difference"));
    for (QChartView* view : {chart->CountView(), chart->DifferenceView()}) {
      QVERIFY(view->chart()->legend()->isVisible());
      const auto x = view->chart()->axes(Qt::Horizontal);
      QCOMPARE(x.size(), qsizetype(1));
      QCOMPARE(x.first()->titleText(), QString("Perfect Square"));
    }
    QCOMPARE(chart->CountView()->chart()->axes(Qt::Vertical).first()->titleText(),
             QString("Prime Count, Log Count"));
    QCOMPARE(chart->DifferenceView()->chart()->axes(Qt::Vertical).first()->titleText(),
             QString("Difference"));
    // Showing it again raises the same window.
    h.Menu().ShowChart();
    QCOMPARE(h.Menu().Chart(), chart);
  }

  // What a screen reader reads of the chart (Qt's accessibility interface,
  // which the AT-SPI bridge serves): a frame, its plots, their handle and
  // the summary named apart, each with a description.
  void ChartHasAccessibleNames() {
    Harness h;
    h.Menu().ShowChart();
    ChartWindow* chart = h.Menu().Chart();
    struct Case {
      QWidget* widget;
      const char* name;
    };
    const Case cases[] = {
        {chart, "VELK Chart"},
        {chart->CountView(), "Prime Count and Log Count plot"},
        {chart->DifferenceView(), "Difference plot"},
        {chart->CountView()->parentWidget(), "Plots"},
        {chart->SummaryLabel(), "Run summary"},
    };
    for (const Case& c : cases) {
      QAccessibleInterface* face = QAccessible::queryAccessibleInterface(c.widget);
      QVERIFY2(face != nullptr, c.name);
      QCOMPARE(face->text(QAccessible::Name), QString::fromLatin1(c.name));
      QVERIFY2(!face->text(QAccessible::Description).isEmpty(), c.name);
    }
    QCOMPARE(QAccessible::queryAccessibleInterface(chart)->role(), QAccessible::Window);
  }

  // Opened before, during or after the run: one point per report line.
  void ChartHoldsEveryLineOfTheRun() {
    enum class When { kBefore, kDuring, kAfter };
    struct Case {
      const char* name;
      When when;
    };
    for (const Case& c : {Case{"before", When::kBefore}, Case{"during", When::kDuring},
                          Case{"after", When::kAfter}}) {
      Harness h;
      if (c.when == When::kBefore) h.Menu().ShowChart();
      if (c.when == When::kDuring) {
        h.form->onLine = [&h](std::uint64_t lines) {
          if (lines == 40) h.Menu().ShowChart();
        };
      }
      h.Run("10000");
      if (c.when == When::kAfter) h.Menu().ShowChart();
      ChartWindow* chart = h.Menu().Chart();
      QVERIFY2(chart != nullptr, c.name);
      chart->Refresh();
      QCOMPARE(h.form->history.Size(), std::size_t{100});
      QCOMPARE(h.List1()->count(), 100);
      ExpectSeriesFollowHistory(*chart, h.form->history);
      QCOMPARE(Xs(chart->PrimeCountSeries()).back(), 10000.0);
      QCOMPARE(chart->PrimeCountSeries()->at(1), QPointF(4, 2));
      QCOMPARE(chart->LogCountSeries()->at(1), QPointF(4, 1));
      QCOMPARE(chart->DifferenceSeries()->at(5), QPointF(36, 0));
      QVERIFY(chart->Following());
      auto* x = static_cast<QValueAxis*>(chart->CountView()->chart()->axes(Qt::Horizontal)[0]);
      QCOMPARE(x->min(), 1.0);
      QCOMPARE(x->max(), 10000.0);
    }
  }

  // Below the plots, the run's summary: while the run goes on and at its end.
  void ChartShowsTheRunSummary() {
    Harness h;
    h.Menu().ShowChart();
    ChartWindow* chart = h.Menu().Chart();
    QString during;
    h.form->onLine = [&](std::uint64_t lines) {
      if (lines != 40) return;
      chart->Tick();
      during = chart->SummaryLabel()->text();
    };
    h.Run("10000");
    QVERIFY2(during.section('\n', 1).startsWith("40 intervals closed, "), qPrintable(during));
    chart->Tick();
    const QString text = chart->SummaryLabel()->text();
    const QStringList lines = text.split('\n');
    QCOMPARE(lines.size(), qsizetype(4));
    QVERIFY2(lines[0].startsWith("Progress: 100.00 % of 1 to 10,000, "), qPrintable(text));
    QVERIFY2(lines[0].endsWith(" numbers per second, done"), qPrintable(text));
    QVERIFY2(lines[1].startsWith(
                 "100 intervals closed, 1,229 primes counted; 10,000 numbers stepped in "),
             qPrintable(text));
    QVERIFY2(lines[1].endsWith(" s"), qPrintable(text));
    QCOMPARE(lines[2], QString("Prime Count: smallest 2 at 4, largest 23 at 6,400; "
                               "Difference: smallest -3 at 6,561, largest 7 at 5,041"));
    QCOMPARE(lines[3], QString("largest |Prime Ratio - Log Ratio|: 33.34 percentage points at 4"));
  }

  // While the pass runs, the progress line follows the counter: the
  // fraction of the range stepped, the pace, the time left at that pace.
  void ChartShowsTheProgressLive() {
    Harness h;
    h.Menu().ShowChart();
    ChartWindow* chart = h.Menu().Chart();
    const double last = 1e11;  // far more than the three rounds need
    QStringList seen;
    QStringList expected;
    // At the window's event rounds while the pass runs, once it shows where
    // the pass stands: its progress and its counter come from one report.
    QTimer probe;
    probe.setInterval(0);
    connect(&probe, &QTimer::timeout, this, [&] {
      if (!h.form->PassRunning() || !h.form->HasCurrent() || seen.size() == 3) return;
      chart->Tick();
      seen << chart->SummaryLabel()->text().section('\n', 0, 0);
      const double counter = h.form->CurrentCounter();
      expected << QString::number(100 * counter / last, 'f', 2);
      if (seen.size() == 3) h.Get<QPushButton>("Command1")->click();  // pause
    });
    probe.start();
    h.Run("100000000000");
    QCOMPARE(seen.size(), qsizetype(3));
    static const QRegularExpression kLine(
        "^Progress: ([\\d.]+) % of 1 to 100,000,000,000, [\\d,]+ numbers per second, "
        "(about \\d+ (s|min)|about \\d+ h \\d+ min|about [\\d,]+ days|under a second) left$");
    for (qsizetype i = 0; i < seen.size(); ++i) {
      const QRegularExpressionMatch match = kLine.match(seen[i]);
      QVERIFY2(match.hasMatch(), qPrintable(seen[i]));
      QCOMPARE(match.captured(1), expected[i]);
    }
    QCOMPARE(h.Get<QPushButton>("Command1")->text(), QString("Resume"));
  }

  // The scan removes the newest 1000 lines whenever List1 passes 32000: the
  // chart still has all of them.
  void ChartKeepsLinesTheListCutRemoved() {
    Harness h;
    h.Menu().ShowChart();
    h.Run("1100000000");
    ChartWindow* chart = h.Menu().Chart();
    chart->Refresh();
    // Squares up to 1100000000: 33166 lines. The list was cut at its 32001st
    // line and again at its 33001st: 2000 of them are gone from it.
    QCOMPARE(h.form->history.Size(), std::size_t{33166});
    QCOMPARE(h.List1()->count(), 33166 - 2000);
    ExpectSeriesFollowHistory(*chart, h.form->history);
    QCOMPARE(chart->PrimeCountSeries()->points().back().x(), 33166.0 * 33166.0);

    // And so has the CSV export: every line of the run, as the scan wrote it.
    h.savePath = QString::fromStdString(h.dir.File("cut.csv"));
    h.Menu().ExportCsv();
    QVERIFY(h.menuMessages.isEmpty());
    QCOMPARE(h.form->lines.size(), qsizetype(33166));
    QCOMPARE(ReadAll(h.savePath), velk::CsvText(h.form->lines).toUtf8());
  }

  // A pass after a finished one walks the range again: the chart shows that
  // run alone (the range can't change after the first start, so the earlier
  // run would only be drawn again below it), never a line from the end of
  // one run back to the start of the next; the list keeps both.
  void SecondRunStartsTheChartAfresh() {
    Harness h;
    ChartWindow* chart = h.OpenChart();
    h.Run("10000");
    chart->Refresh();
    QCOMPARE(h.form->history.Size(), std::size_t{100});
    auto* button = h.Get<QPushButton>("Command1");
    button->click();  // finished: as a pause
    QCOMPARE(button->text(), QString("Resume"));
    QCOMPARE(h.form->history.Size(), std::size_t{100});  // nothing new yet
    h.Click();                                           // the second run
    QCoreApplication::processEvents();
    chart->Refresh();
    QCOMPARE(h.List1()->count(), 200);
    QCOMPARE(h.form->history.Size(), std::size_t{100});
    ExpectSeriesFollowHistory(*chart, h.form->history);
    for (const QLineSeries* series :
         {chart->PrimeCountSeries(), chart->LogCountSeries(), chart->DifferenceSeries()}) {
      const std::vector<double> xs = Xs(series);
      QVERIFY2(std::is_sorted(xs.begin(), xs.end()), qPrintable(series->name()));
    }
    QCOMPARE(chart->PrimeCountSeries()->at(0), QPointF(1, 0));
    // The export follows the run too.
    h.savePath = QString::fromStdString(h.dir.File("second.csv"));
    h.Menu().ExportCsv();
    QCOMPARE(ReadAll(h.savePath), velk::CsvText(h.form->lines.mid(100)).toUtf8());
  }

  // Axis labels are whole numbers with digit grouping: 200,000, not 2e+05.
  void TickLabelsAreGroupedWholeNumbers() {
    Harness h;
    h.Run("1000000");
    ChartWindow* chart = h.OpenChart();
    chart->Refresh();
    QTest::qWait(50);  // the charts lay their axes out
    static const QRegularExpression kGrouped("^-?\\d{1,3}(,\\d{3})*$");
    static const QRegularExpression kNumberLike("^[-+]?[\\d.,]+([eE][-+]?\\d+)?$");
    QStringList labels;
    for (QChartView* view : {chart->CountView(), chart->DifferenceView()}) {
      for (QGraphicsItem* item : view->scene()->items()) {
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item)) {
          if (kNumberLike.match(text->toPlainText()).hasMatch()) labels << text->toPlainText();
        }
      }
    }
    QVERIFY2(labels.size() >= 8, qPrintable(labels.join(" | ")));
    for (const QString& label : labels)
      QVERIFY2(kGrouped.match(label).hasMatch(), qPrintable(label));
    QVERIFY2(labels.contains("200,000") || labels.contains("400,000"),
             qPrintable(labels.join(" | ")));
  }

  // While the pass runs, a redraw costs the same however many lines there
  // are: the series hold the extremes of each pixel column; once the pass
  // is over, every line again.
  void DrawsDecimatedWhileThePassRuns() {
    Harness h;
    ChartWindow* chart = h.OpenChart();
    bool checked = false;
    h.form->onLine = [&](std::uint64_t lines) {
      if (lines != 20000) return;
      chart->Refresh();
      checked = true;
      QVERIFY(chart->Decimated());
      const auto points = chart->PrimeCountSeries()->points();
      QVERIFY(points.size() < 4000);
      double highest = 0;
      for (const ReportDoubles& p : h.form->history.Points())
        highest = std::max(highest, p.PrimeCount);
      double shownHighest = 0;
      for (const QPointF& p : points) shownHighest = std::max(shownHighest, p.y());
      QCOMPARE(shownHighest, highest);
      QCOMPARE(points.back().x(), h.form->history.Points().back().PerfectSquare);
    };
    h.Run("1100000000");
    QVERIFY(checked);
    chart->Refresh();
    QVERIFY(!chart->Decimated());
    ExpectSeriesFollowHistory(*chart, h.form->history);
  }

  // Opened on a small screen (the offscreen one is 800 x 600, as a
  // 1600 x 1200 screen at twice the scale), the chart fits it.
  void ChartFitsItsScreen() {
    Harness h;
    h.Menu().ShowChart();
    ChartWindow* chart = h.Menu().Chart();
    const QRect room = chart->screen()->availableGeometry();
    QVERIFY2(chart->width() <= room.width() * 9 / 10 && chart->height() <= room.height() * 9 / 10,
             qPrintable(QString("%1 x %2 on %3 x %4")
                            .arg(chart->width())
                            .arg(chart->height())
                            .arg(room.width())
                            .arg(room.height())));
    QVERIFY(chart->width() >= 400 && chart->height() >= 300);
  }

  // The two x-axes line up: both plot areas start and end at one x,
  // however wide the y-axes' labels are (Prime Count's reach thousands,
  // Difference's stay small), also after the range grows.
  void XAxesAreAligned() {
    Harness h;
    ChartWindow* chart = h.OpenChart();
    for (const char* to : {"10000", "100000000"}) {
      h.Run(to);
      chart->Refresh();
      QChart* count = chart->CountView()->chart();
      QChart* difference = chart->DifferenceView()->chart();
      // Within a pixel: the margins are whole pixels, the labels' widths not.
      QTRY_VERIFY2(std::abs(count->plotArea().left() - difference->plotArea().left()) < 1,
                   qPrintable(QString("%1 vs %2")
                                  .arg(count->plotArea().left())
                                  .arg(difference->plotArea().left())));
      auto* countX = static_cast<QValueAxis*>(count->axes(Qt::Horizontal)[0]);
      auto* differenceX = static_cast<QValueAxis*>(difference->axes(Qt::Horizontal)[0]);
      QTRY_VERIFY2(std::abs(count->plotArea().right() - difference->plotArea().right()) < 1,
                   qPrintable(QString("%1 vs %2 (ticks every %3 and %4)")
                                  .arg(count->plotArea().right())
                                  .arg(difference->plotArea().right())
                                  .arg(countX->tickInterval())
                                  .arg(differenceX->tickInterval())));
      QCOMPARE(chart->CountView()->mapToGlobal(QPoint(0, 0)).x(),
               chart->DifferenceView()->mapToGlobal(QPoint(0, 0)).x());
    }
  }

  // A zoom while the pass runs (the series decimated) chooses the points
  // for the new range at once: no stretched, coarse line until the next
  // refresh.
  void ZoomDuringARunIsDrawnFinelyAtOnce() {
    Harness h;
    ChartWindow* chart = h.OpenChart();
    bool checked = false;
    h.form->onLine = [&](std::uint64_t lines) {
      if (lines != 20000) return;
      chart->Refresh();
      QVERIFY(chart->Decimated());
      QChart* count = chart->CountView()->chart();
      count->zoom(4);
      auto* x = qobject_cast<QValueAxis*>(count->axes(Qt::Horizontal).first());
      int inView = 0;
      for (const QPointF& p : chart->PrimeCountSeries()->points()) {
        if (p.x() >= x->min() && p.x() <= x->max()) ++inView;
      }
      // Two or more points per pixel column of the plot, as before the zoom.
      QVERIFY2(
          inView >= 2 * count->plotArea().width(),
          qPrintable(
              QString("%1 points over %2 columns").arg(inView).arg(count->plotArea().width())));
      checked = true;
    };
    h.Run("1100000000");
    QVERIFY(checked);
  }

  void ClosingTheChartLeavesTheRunAlone() {
    Harness h;
    h.Menu().ShowChart();
    h.form->onLine = [&h](std::uint64_t lines) {
      if (lines == 50) h.Menu().Chart()->close();
    };
    h.Run("10000");
    QVERIFY(!h.Menu().Chart()->isVisible());
    QCOMPARE(h.List1()->count(), 100);
    QCOMPARE(h.Get<QPushButton>("Command1")->text(), QString("Pause"));  // finished
    QCOMPARE(h.endCalls, 0);
    QVERIFY(h.formMessages.isEmpty());
    // Opened again, it has caught up.
    h.Menu().ShowChart();
    ExpectSeriesFollowHistory(*h.Menu().Chart(), h.form->history);
  }

  // The chart is a window of its own, but closing the main window still
  // ends the program, also during a pass.
  void ClosingTheMainWindowEndsTheProgram() {
    Harness h;
    h.Menu().ShowChart();
    // Held from 10^6 on (it reports at least every 2^20 numbers), so the
    // pass still runs at the close.
    h.gate.HoldAt(1e6);
    h.form->onLine = [&h](std::uint64_t lines) {
      if (lines == 30) h.form->close();
    };
    h.Run("1000000000");
    QCOMPARE(h.endCalls, 1);
    QVERIFY(h.List1()->count() < 31622);  // the pass stopped after the close
  }

  void HoverShowsTheReportLine() {
    Harness h;
    h.Run("100");
    h.Menu().ShowChart();
    const ChartWindow& chart = *h.Menu().Chart();
    struct Case {
      double x;
      const char* line;
    };
    for (const Case& c :
         {Case{16, "16 , 7 , 2 , 28.57 , 1 , 14.29 , 1"},
          Case{17.5, "16 , 7 , 2 , 28.57 , 1 , 14.29 , 1"}, Case{0, "1 , 1 , 0 , . , 0 , . , 0"},
          Case{99, "100 , 19 , 3 , 15.79 , 3 , 15.79 , 0"}}) {
      QCOMPARE(chart.LineNear(c.x), QString(c.line));
    }
    // The series report the hover; the tooltip shows the line.
    emit chart.PrimeCountSeries()->hovered(QPointF(49.2, 4), true);
    QCOMPARE(QToolTip::text(), QString("49 , 13 , 4 , 30.77 , 2 , 15.38 , 2"));
    emit chart.DifferenceSeries()->hovered(QPointF(64, 1), true);
    QCOMPARE(QToolTip::text(), QString("64 , 15 , 3 , 20. , 2 , 13.33 , 1"));
  }

  void WheelZoomsAndDoubleClickResets() {
    Harness h;
    h.Run("10000");
    ChartWindow* chart = h.OpenChart();
    QChartView* view = chart->CountView();
    auto* countX = static_cast<QValueAxis*>(view->chart()->axes(Qt::Horizontal)[0]);
    auto* diffX =
        static_cast<QValueAxis*>(chart->DifferenceView()->chart()->axes(Qt::Horizontal)[0]);
    const QPointF centre = view->rect().center();
    QWheelEvent wheel(centre, view->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view->viewport(), &wheel);
    QVERIFY(!chart->Following());
    QVERIFY(countX->max() - countX->min() < 9999.0);
    // Both panels show the same stretch.
    QCOMPARE(diffX->min(), countX->min());
    QCOMPARE(diffX->max(), countX->max());
    // New lines no longer move a zoomed view.
    const double zoomedMax = countX->max();
    chart->Refresh();
    QCOMPARE(countX->max(), zoomedMax);

    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QVERIFY(chart->Following());
    QCOMPARE(countX->min(), 1.0);
    QCOMPARE(countX->max(), 10000.0);
    QCOMPARE(diffX->max(), 10000.0);
  }

  // The wheel zooms about the pointer: the run's value under it stays
  // under it, in and out.
  void WheelZoomsAboutThePointer() {
    Harness h;
    h.Run("10000");
    ChartWindow* chart = h.OpenChart();
    QChartView* view = chart->CountView();
    QChart* count = view->chart();
    auto* x = static_cast<QValueAxis*>(count->axes(Qt::Horizontal)[0]);
    auto* y = static_cast<QValueAxis*>(count->axes(Qt::Vertical)[0]);
    const QRectF plot = count->plotArea();
    const QPointF at = plot.topLeft() + QPointF(plot.width() / 5, plot.height() * 3 / 4);
    const QPoint pointer = view->mapFromScene(count->mapToScene(at));
    for (int delta : {120, 120, -120}) {
      const QPointF before = count->mapToValue(at);
      const double spanBefore = x->max() - x->min();
      QWheelEvent wheel(pointer, view->mapToGlobal(pointer), QPoint(), QPoint(0, delta),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(view->viewport(), &wheel);
      const QPointF after = count->mapToValue(at);
      const double span = x->max() - x->min();
      QVERIFY2(delta > 0 ? span < spanBefore : span > spanBefore,
               qPrintable(QString::number(span)));
      QVERIFY2(std::abs(after.x() - before.x()) < span / 200,
               qPrintable(QString("%1 -> %2").arg(before.x()).arg(after.x())));
      QVERIFY2(std::abs(after.y() - before.y()) < (y->max() - y->min()) / 200,
               qPrintable(QString("%1 -> %2").arg(before.y()).arg(after.y())));
    }
    QVERIFY(!chart->Following());
  }

  // Esc and Ctrl+W close the chart, and only the chart: the run it shows
  // is not stopped (the main window's Esc would end it for good).
  void EscAndCtrlWCloseTheChart() {
    for (const QKeyCombination keys :
         {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::ControlModifier, Qt::Key_W)}) {
      Harness h;
      h.Menu().ShowChart();
      ChartWindow* chart = h.Menu().Chart();
      chart->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(chart));
      QTest::keyClick(chart->CountView(), keys.key(), keys.keyboardModifiers());
      QVERIFY2(!chart->isVisible(), qPrintable(QKeySequence(keys).toString()));
      QVERIFY(h.Get<QPushButton>("Command1")->isEnabled());
      QVERIFY(!h.form->State().StopRequested);
      h.Run("100");
      QCOMPARE(h.List1()->count(), 10);
    }
  }

  // In a dark theme the chart is dark: its ground, texts, axes and grid in
  // the palette's colours, the series in the dark theme's.
  void ChartTakesThePalettesColours() {
    Harness h;
    h.Run("10000");
    ChartWindow* chart = h.OpenChart();
    QPalette dark = chart->palette();
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::Text, QColor(220, 220, 220));
    dark.setColor(QPalette::WindowText, QColor(220, 220, 220));
    dark.setColor(QPalette::Mid, QColor(80, 80, 84));
    chart->setPalette(dark);
    for (QChartView* view : {chart->CountView(), chart->DifferenceView()}) {
      QChart* plot = view->chart();
      QCOMPARE(plot->backgroundBrush().color(), QColor(30, 30, 30));
      QCOMPARE(plot->titleBrush().color(), QColor(220, 220, 220));
      QCOMPARE(plot->legend()->labelColor(), QColor(220, 220, 220));
      for (QAbstractAxis* axis : plot->axes()) {
        QCOMPARE(axis->labelsColor(), QColor(220, 220, 220));
        QCOMPARE(axis->gridLineColor(), QColor(80, 80, 84));
      }
      for (QAbstractSeries* series : plot->series()) {
        // Each series stands out from the dark ground, and keeps its thin pen.
        const QPen pen = static_cast<QLineSeries*>(series)->pen();
        QVERIFY2(pen.color().lightness() > 80, qPrintable(series->name()));
        QCOMPARE(pen.widthF(), 1.0);
      }
    }
  }

  // On a small plot the axes get fewer ticks, never labels or titles cut
  // to "...".
  void SmallChartHasFewerTicksNotCutLabels() {
    Harness h;
    h.Run("100000000");
    ChartWindow* chart = h.OpenChart();
    chart->resize(400, 300);
    QCoreApplication::processEvents();
    chart->Refresh();
    auto shownTexts = [chart] {
      QStringList texts;
      for (QChartView* view : {chart->CountView(), chart->DifferenceView()}) {
        for (QGraphicsItem* item : view->scene()->items()) {
          auto* text = dynamic_cast<QGraphicsTextItem*>(item);
          if (text != nullptr && text->isVisible()) texts << text->toPlainText();
        }
      }
      return texts;
    };
    QTRY_VERIFY2(!shownTexts().join('\n').contains("..."), qPrintable(shownTexts().join(" | ")));
    const QStringList texts = shownTexts();
    QVERIFY2(texts.contains("Prime Count, Log Count") && texts.contains("Perfect Square"),
             qPrintable(texts.join(" | ")));
    auto* x = static_cast<QValueAxis*>(chart->CountView()->chart()->axes(Qt::Horizontal)[0]);
    QVERIFY2(x->tickInterval() >= 25000000, qPrintable(QString::number(x->tickInterval())));
  }

  void RubberBandZooms() {
    Harness h;
    h.Run("10000");
    ChartWindow* chart = h.OpenChart();
    QChartView* view = chart->CountView();
    auto* countX = static_cast<QValueAxis*>(view->chart()->axes(Qt::Horizontal)[0]);
    const QRectF plot = view->chart()->plotArea();
    const QPoint from = plot.topLeft().toPoint() + QPoint(plot.width() / 4, 5);
    const QPoint to = plot.topLeft().toPoint() + QPoint(plot.width() / 2, plot.height() - 5);
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), view->viewport()->mapToGlobal(QPointF(to)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, to);
    QVERIFY(!chart->Following());
    QVERIFY(countX->min() > 1000.0);
    QVERIFY(countX->max() < 9000.0);
  }

  void ManyLinesAreDrawnDecimated() {
    ReportHistory history;
    constexpr int kLines = 150000;
    for (int i = 1; i <= kLines; ++i) {
      const double square = double(i) * i;
      // A spike at one line: it must survive the decimation.
      const double prime = i == 77777 ? 1e6 : i / 5.0;
      history.Append(SyntheticLine(square, prime, i / 6));
    }
    ChartWindow chart(history);
    chart.resize(800, 600);
    chart.show();
    QCoreApplication::processEvents();
    chart.Refresh();
    QVERIFY(chart.Decimated());
    const auto points = chart.PrimeCountSeries()->points();
    QVERIFY(points.size() < 5000);
    const auto top =
        std::max_element(points.begin(), points.end(),
                         [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
    QCOMPARE(top->y(), 1e6);
    QCOMPARE(top->x(), 77777.0 * 77777.0);
    QCOMPARE(points.front().x(), 1.0);
    QCOMPARE(points.back().x(), double(kLines) * kLines);
    QCOMPARE(chart.LineNear(77777.0 * 77777.0).split(" , ").value(2), QString("1000000"));
  }
};

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ChartTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ChartTest.moc"
