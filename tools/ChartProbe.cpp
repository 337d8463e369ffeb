// velk_chart_probe: drives a real Form1 with List1's menu and the chart, for
// the benchmark and the screenshot. Not part of the product.
//
//   velk_chart_probe bench FOLDER [REPEATS [TO]]  a run (by default the
//                                   default one) with and without the chart
//   velk_chart_probe shot FOLDER PNG [dark]   the chart after two default runs (dark: in
//                                   the Fusion style with a dark palette); prints its size
//   velk_chart_probe csv FOLDER FROM TO CSV   a run, then "Export CSV..." to CSV
//                                   (the CSV dialect's read-back test)
#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PassWait.h"
#include "chart/ChartWindow.h"
#include "chart/ReportHistory.h"
#include "window/Form1.h"
#include "window/ListMenu.h"

namespace {

using Clock = std::chrono::steady_clock;

// Form1 with List1's menu installed again on the window's own history, with
// messages on stderr.
class ChartedForm : public velk::Form1 {
 public:
  explicit ChartedForm(const char* folder, QString exportPath = {})
      : Form1(folder), history(History()) {
    velk::ListMenu::Seams seams;
    seams.message = [this](const QString& text) {
      std::fprintf(stderr, "%s\n", qPrintable(text));
      ++messages;
    };
    seams.passRunning = [this] { return PassRunning(); };
    seams.saveFileName = [exportPath] { return exportPath; };
    menu = velk::InstallListMenu(*this, history, seams);
  }

  const velk::ReportHistory& history;
  velk::ListMenu* menu = nullptr;
  int messages = 0;
};

// Form1 alone (it always feeds its history); with the menu installed again
// on that history; with the chart open as well.
enum class Mode { kPlain, kMenu, kChart };

// One default run, from the click until the pass returns, in milliseconds.
double TimedRun(const char* folder, const char* to, Mode mode, std::size_t* lines = nullptr) {
  std::unique_ptr<velk::Form1> form;
  ChartedForm* charted = nullptr;
  if (mode == Mode::kPlain) {
    form = std::make_unique<velk::Form1>(folder);
  } else {
    auto owned = std::make_unique<ChartedForm>(folder);
    charted = owned.get();
    form = std::move(owned);
  }
  form->show();
  if (mode == Mode::kChart) charted->menu->ShowChart();
  // Let both windows come up and paint before the clock starts; long
  // enough that the chart is due for a redraw as soon as the run starts.
  const auto settle = Clock::now() + std::chrono::milliseconds(1000);
  while (Clock::now() < settle) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  form->findChild<QLineEdit*>(QStringLiteral("txTo"))->setText(QString::fromLatin1(to));
  auto* button = form->findChild<QPushButton*>(QStringLiteral("Command1"));
  const auto start = Clock::now();
  velk::tools::ClickAndAwaitPass(*form, *button);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (lines != nullptr && charted != nullptr) *lines = charted->history.Size();
  return ms;
}

void PrintAll(const char* name, const std::vector<double>& values) {
  std::printf("  %-20s", name);
  for (double v : values) std::printf(" %7.1f", v);
  std::printf("\n");
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int Bench(const char* folder, int repeats, const char* to) {
  std::vector<double> plain, menu, chart;
  TimedRun(folder, to, Mode::kPlain);  // warm the caches and the file system
  std::size_t lines = 0;
  for (int i = 0; i < repeats; ++i) {
    plain.push_back(TimedRun(folder, to, Mode::kPlain));
    menu.push_back(TimedRun(folder, to, Mode::kMenu));
    chart.push_back(TimedRun(folder, to, Mode::kChart, &lines));
  }
  std::printf("run 1..%s, every run (ms):\n", to);
  PrintAll("Form1 alone", plain);
  PrintAll("with the menu", menu);
  PrintAll("with the chart open", chart);
  // Best of the runs: on a shared machine the slow runs measure the other
  // loads; the medians are shown as well.
  const double base = *std::min_element(plain.begin(), plain.end());
  const double open = *std::min_element(chart.begin(), chart.end());
  std::printf("run 1..%s, best of %d (median) in ms:\n", to, repeats);
  std::printf("  Form1 alone          %8.1f  (%.1f)\n", base, Median(plain));
  std::printf("  with the menu        %8.1f  (%.1f)\n", *std::min_element(menu.begin(), menu.end()),
              Median(menu));
  std::printf("  with the chart open  %8.1f  (%.1f)  %zu points\n", open, Median(chart), lines);
  std::printf("  chart open / alone   %8.3f  (%.3f)\n", open / base, Median(chart) / Median(plain));
  const bool pass = open <= base * 1.10;
  std::printf("%s\n", pass ? "PASS" : "FAIL: the chart costs more than 10 %");
  return pass ? 0 : 1;
}

// A dark desktop theme: the Fusion style with a dark palette.
void UseDarkPalette() {
  QApplication::setStyle(QStringLiteral("Fusion"));
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(45, 45, 48));
  dark.setColor(QPalette::WindowText, QColor(220, 220, 220));
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
  dark.setColor(QPalette::Text, QColor(220, 220, 220));
  dark.setColor(QPalette::Button, QColor(53, 53, 56));
  dark.setColor(QPalette::ButtonText, QColor(220, 220, 220));
  dark.setColor(QPalette::Mid, QColor(80, 80, 84));
  dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
  dark.setColor(QPalette::HighlightedText, Qt::black);
  dark.setColor(QPalette::ToolTipBase, QColor(30, 30, 30));
  dark.setColor(QPalette::ToolTipText, QColor(220, 220, 220));
  QApplication::setPalette(dark);
}

int Shot(const char* folder, const char* png) {
  ChartedForm form(folder);
  form.show();
  form.menu->ShowChart();
  // Two runs: the finished first, a click that pauses it, the second.
  auto* button = form.findChild<QPushButton*>(QStringLiteral("Command1"));
  for (int click = 0; click < 3; ++click) velk::tools::ClickAndAwaitPass(form, *button);
  velk::ChartWindow* chart = form.menu->Chart();
  chart->Refresh();
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  if (!chart->grab().save(QString::fromLocal8Bit(png))) {
    std::fprintf(stderr, "can't save %s\n", png);
    return 1;
  }
  // Labels and titles Qt Charts had to cut to "...".
  int elided = 0;
  for (QChartView* view : {chart->CountView(), chart->DifferenceView()}) {
    for (QGraphicsItem* item : view->scene()->items()) {
      if (auto* text = dynamic_cast<QGraphicsTextItem*>(item)) {
        if (text->isVisible() && text->toPlainText().endsWith(QStringLiteral("..."))) ++elided;
      }
    }
  }
  std::printf(
      "%zu lines charted, chart %d x %d on a screen of %d x %d, %d texts elided, saved %s\n",
      form.history.Size(), chart->width(), chart->height(),
      chart->screen()->availableGeometry().width(), chart->screen()->availableGeometry().height(),
      elided, png);
  return 0;
}

// One run over FROM..TO (saving off), then the menu's "Export CSV..." into
// CSV. Status 1 when the pass did not finish or a message was shown.
int Csv(const char* folder, const char* from, const char* to, const char* csv) {
  ChartedForm form(folder, QString::fromLocal8Bit(csv));
  form.show();
  form.findChild<QCheckBox*>(QStringLiteral("ckPrint"))->click();  // saving off
  form.findChild<QLineEdit*>(QStringLiteral("txFrom"))->setText(QString::fromLatin1(from));
  form.findChild<QLineEdit*>(QStringLiteral("txTo"))->setText(QString::fromLatin1(to));
  velk::tools::ClickAndAwaitPass(form, *form.findChild<QPushButton*>(QStringLiteral("Command1")));
  const std::optional<velk::PassResult>& result = form.LastPassResult();
  if (!result || result->end != velk::PassResult::End::kFinished) {
    std::fprintf(stderr, "the pass did not finish: %s\n", result ? result->message.c_str() : "");
    return 1;
  }
  form.menu->ExportCsv();
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  if (form.messages != 0) return 1;
  std::printf("%zu lines exported to %s\n", form.history.Size(), csv);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc >= 3 && std::strcmp(argv[1], "bench") == 0) {
    return Bench(argv[2], argc >= 4 ? std::max(1, std::atoi(argv[3])) : 5,
                 argc >= 5 ? argv[4] : "100000000");
  }
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "shot") == 0) {
    if (argc == 5 && std::strcmp(argv[4], "dark") == 0) UseDarkPalette();
    return Shot(argv[2], argv[3]);
  }
  if (argc == 6 && std::strcmp(argv[1], "csv") == 0) {
    return Csv(argv[2], argv[3], argv[4], argv[5]);
  }
  std::fprintf(stderr,
               "usage: velk_chart_probe bench FOLDER [REPEATS [TO]] | shot FOLDER PNG [dark] | "
               "csv FOLDER FROM TO CSV\n");
  return 2;
}
