// velk_window_probe: drives a real Form1 from outside, for the benchmark, the
// screenshot and the test that closes the window during a pass. Not part of
// the product: the program `velk` reads no command line.
//
//   velk_window_probe bench FOLDER [FROM TO]  time the (default) run; click latency
//   velk_window_probe time FOLDER FROM TO    one run, saving on: ms from the click to the
//                                         pass's end
//   velk_window_probe pause FOLDER FROM TO RUNS  RUNS runs over FROM..TO, each paused once
//                                         (later in each run): ms from the click to the
//                                         pass's stop, each and their median
//   velk_window_probe close FOLDER DUMP   close during a pass over 1..10^10; DUMP gets List1
//   velk_window_probe shot FOLDER PNG [FROM TO]  the (default) run to its end, then a
//                                         screenshot
//   velk_window_probe save FOLDER FROM TO  one run started as the program starts (fds 0-2,
//                                         SIGXFSZ, VelkApplication); messages on stderr, status 1
//   velk_window_probe oom FOLDER          a handler runs out of memory: the message, status 1
//   velk_window_probe about FOLDER PNG    the About box, for a look at its wording
//   velk_window_probe hold FOLDER SECONDS [chart]  the window (and its chart) shown until
//                                         SECONDS pass, for the AT-SPI check
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "PassWait.h"
#include "chart/ReportHistory.h"
#include "scan/ProcessSetup.h"
#include "window/Form1.h"
#include "window/ListMenu.h"
#include "window/VelkApplication.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

QPushButton* Button(velk::Form1& form) {
  return form.findChild<QPushButton*>(QStringLiteral("Command1"));
}

// The range boxes, when the command line names a range other than the default.
void SetRange(velk::Form1& form, const char* from, const char* to) {
  if (from == nullptr) return;
  form.findChild<QLineEdit*>(QStringLiteral("txTo"))->setText(QString::fromLatin1(to));
  form.findChild<QLineEdit*>(QStringLiteral("txFrom"))->setText(QString::fromLatin1(from));
  form.findChild<QLineEdit*>(QStringLiteral("txTo"))->setText(QString::fromLatin1(to));
}

// One run over from..to that nothing disturbs: ms from the click until the
// pass returns.
double UntouchedRunMs(QApplication& app, const char* folder, const char* from, const char* to) {
  double runMs = 0;
  velk::Form1 form(folder);
  SetRange(form, from, to);
  form.show();
  QTimer::singleShot(0, &form, [&] {
    const auto start = Clock::now();
    velk::tools::ClickAndAwaitPass(form, *Button(form));
    runMs = Ms(Clock::now() - start);
    app.quit();
  });
  app.exec();
  return runMs;
}

int Bench(QApplication& app, const char* folder, const char* from, const char* to) {
  // 1. The default run, untouched: from the click until the pass returns.
  const double runMs = UntouchedRunMs(app, folder, from, to);

  // 2. The same run with clicks arriving from outside while it goes on:
  // a pause, then a resume, again and again. The latency is the time from
  // posting the click until its handler starts. Repeated until enough
  // pauses were measured.
  std::vector<double> latencies;
  for (int run = 0; run < 20 && latencies.size() < 40; ++run) {
    velk::Form1 form(folder);
    SetRange(form, from, to);
    form.show();
    QPushButton* button = Button(form);
    std::atomic<Clock::rep> posted{0};
    std::atomic<bool> handled{false};
    std::atomic<bool> done{false};
    QObject::connect(button, &QPushButton::pressed, &form, [&] {
      if (button->text() == QStringLiteral("Pause")) {
        latencies.push_back(Ms(Clock::now() - Clock::time_point(Clock::duration(posted.load()))));
      }
      handled = true;
    });
    // Pauses end the pass; the run is over when a pass ends with the
    // caption still "Pause" (finished).
    QObject::connect(&form, &velk::Form1::PassEnded, &form, [&] {
      if (button->text() == QStringLiteral("Pause")) {
        done = true;
        app.quit();
      }
    });
    QTimer::singleShot(0, &form, [&] { button->click(); });
    std::thread clicker([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      while (!done) {
        handled = false;
        posted = Clock::now().time_since_epoch().count();
        QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
        while (!handled && !done) std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::this_thread::sleep_for(std::chrono::milliseconds(7));
      }
    });
    app.exec();
    clicker.join();
  }

  std::sort(latencies.begin(), latencies.end());
  auto at = [&latencies](double q) {
    return latencies.empty()
               ? 0.0
               : latencies[static_cast<std::size_t>(q * double(latencies.size() - 1))];
  };
  const double worst = at(1.0);
  std::printf("run %s..%s (saving on): %.0f ms\n", from ? from : "1", to ? to : "100000000", runMs);
  if (latencies.empty()) {
    // On many fast cores the run can end before the first click arrives:
    // then there was no run to interrupt, which is no fault of the window.
    std::printf("clicks during a run: none (every run ended before its first click)\n");
  } else {
    std::printf("clicks during a run: %zu; latency median %.1f ms, 95%% %.1f ms, worst %.1f ms\n",
                latencies.size(), at(0.5), at(0.95), worst);
  }
  const bool ok = runMs < 2000 && worst < 50;
  std::printf("%s\n", ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}

// Calls `ended` once the pass started by the next click of Command1 has
// ended (finished, stopped or refused) and the window shows its end.
template <typename Ended>
void WhenPassEnds(velk::Form1& form, Ended ended) {
  QObject::connect(&form, &velk::Form1::PassEnded, &form, ended);
}

// One run over from..to with saving on, from the click to the pass's end.
int TimeRun(QApplication& app, const char* folder, const char* from, const char* to) {
  velk::Form1 form(folder);
  SetRange(form, from, to);
  form.show();
  Clock::time_point start;
  double runMs = -1;
  bool once = false;
  WhenPassEnds(form, [&] {
    if (once) return;
    once = true;
    runMs = Ms(Clock::now() - start);
    app.quit();
  });
  QTimer::singleShot(0, &form, [&] {
    start = Clock::now();
    Button(form)->click();
  });
  app.exec();
  std::printf("%.1f\n", runMs);
  return runMs >= 0 ? 0 : 1;
}

// Each run: the pass started, a pause clicked from another thread some
// time into it (posted to the window as the desktop posts a click), and
// the time from posting the click to the pass's stop at its next number.
int PauseLatency(QApplication& app, const char* folder, const char* from, const char* to,
                 int runs) {
  // An untouched run first: the clicks come at a tenth, two tenths, ... of
  // its time into the later runs, so that each meets a running pass.
  const double runMs = UntouchedRunMs(app, folder, from, to);
  std::vector<double> latencies;
  for (int run = 0; run < runs; ++run) {
    velk::Form1 form(folder);
    SetRange(form, from, to);
    form.show();
    QPushButton* button = Button(form);
    std::atomic<Clock::rep> posted{0};
    Clock::time_point endedAt;
    bool ended = false;
    WhenPassEnds(form, [&] {
      if (ended) return;
      ended = true;
      endedAt = Clock::now();
      app.quit();
    });
    QTimer::singleShot(0, &form, [button] { button->click(); });
    const auto delay = std::chrono::duration<double, std::milli>(
        runMs * (1 + run % 9) / 10);  // later into the run each time
    std::thread clicker([&] {
      std::this_thread::sleep_for(delay);
      posted = Clock::now().time_since_epoch().count();
      QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
    });
    app.exec();
    clicker.join();
    const Clock::time_point postedAt{Clock::duration(posted.load())};
    if (button->text() != QStringLiteral("Resume") || endedAt < postedAt) {
      std::fprintf(stderr, "pause %d: the pass ended before the click (a run of %.0f ms)\n",
                   run + 1, runMs);
      return 1;
    }
    latencies.push_back(Ms(endedAt - postedAt));
    std::printf("pause %d at %.0f ms: %.2f ms\n", run + 1, delay.count(), latencies.back());
  }
  std::vector<double> sorted = latencies;
  std::sort(sorted.begin(), sorted.end());
  std::printf("pause median of %zu: %.2f ms\n", sorted.size(), sorted[sorted.size() / 2]);
  return 0;
}

int CloseDuringPass(QApplication& app, const char* folder, const char* dump) {
  velk::Form1 form(folder);
  // A range long enough that the pass is still running when the close
  // comes, on a fast machine as on a slow or sanitized build.
  SetRange(form, "1", "10000000000");
  form.show();
  const auto* list = form.findChild<QListWidget*>(QStringLiteral("List1"));
  QTimer::singleShot(0, &form, [&] { Button(form)->click(); });
  // Fires while the pass runs on its thread, like the user's close, once
  // the window shows some lines (however long the start took).
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, &form, [&] {
    if (list->count() >= 40) form.close();
  });
  closer.start(10);
  const int code = app.exec();
  // Every line the window took from the pass: List1's, and those its cut
  // removed (the pass may have gone far by the time the close came).
  QFile out(QString::fromLocal8Bit(dump));
  if (!out.open(QIODevice::WriteOnly)) return 2;
  for (const velk::ReportDoubles& point : form.History().Points()) {
    out.write(velk::ReportHistory::LineText(point).c_str());
    out.write("\r\n");
  }
  return code;
}

int Screenshot(QApplication& app, const char* folder, const char* png, const char* from,
               const char* to) {
  velk::Form1 form(folder);
  SetRange(form, from, to);
  form.show();
  // The default run to its end, then let the window settle.
  QTimer::singleShot(0, &form, [&] {
    velk::tools::ClickAndAwaitPass(form, *Button(form));
    QTimer::singleShot(500, &form, [&] {
      form.grab().save(QString::fromLocal8Bit(png));
      app.quit();
    });
  });
  app.exec();
  return QFile::exists(QString::fromLocal8Bit(png)) ? 0 : 1;
}

void PrintMessage(const QString& text) {
  std::fprintf(stderr, "velk: %s\n", text.toLocal8Bit().constData());
}

// Starts as window/main.cpp does, with messages printed instead of shown.
// mode "save": one pass over FROM..TO saving into FOLDER; status 1 when a
// message was shown. Mode "oom": a handler throws bad_alloc.
int AsTheProgram(int argc, char** argv) {
  velk::PrepareProcess();
  int qtArgc = 1;
  velk::VelkApplication app(qtArgc, argv, PrintMessage);
  bool messaged = false;
  velk::Form1::Seams seams;
  seams.message = [&messaged](const QString& text) {
    messaged = true;
    PrintMessage(text);
  };
  velk::Form1 form(argv[2], seams);
  form.show();
  if (std::strcmp(argv[1], "oom") == 0) {
    QTimer::singleShot(0, &form, [] { throw std::bad_alloc(); });
  } else {
    if (argc < 5) return 2;
    SetRange(form, argv[3], argv[4]);
    QTimer::singleShot(0, &form, [&] {
      velk::tools::ClickAndAwaitPass(form, *Button(form));
      app.quit();
    });
  }
  const int code = app.exec();
  return app.OutOfMemory() || messaged ? 1 : code;
}

}  // namespace

int About(const char* folder, const char* png) {
  velk::Form1 form(folder);
  form.show();
  auto* about = form.findChild<QAction*>(QStringLiteral("AboutAction"));
  if (about == nullptr) return 1;
  about->trigger();
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  auto* box = form.findChild<QWidget*>(QStringLiteral("AboutDialog"));
  return box != nullptr && box->grab().save(QString::fromLocal8Bit(png)) ? 0 : 1;
}

// The window shown, and with "chart" its chart too, until the seconds pass
// (or the process is ended): assistive technology reads them meanwhile.
int Hold(QApplication& app, const char* folder, int seconds, bool chart) {
  velk::Form1 form(folder);
  form.show();
  if (chart) {
    if (auto* menu = form.findChild<velk::ListMenu*>()) menu->ShowChart();
  }
  QTimer::singleShot(seconds * 1000, &app, [&app] { app.quit(); });
  std::printf("shown\n");
  std::fflush(stdout);
  return app.exec();
}

int main(int argc, char** argv) {
  // The heap policy of velk's main, so that the bench times the same pass.
  velk::GrowHeapsInLargeSteps();
  if (argc >= 3 && (std::strcmp(argv[1], "save") == 0 || std::strcmp(argv[1], "oom") == 0)) {
    return AsTheProgram(argc, argv);
  }
  if (argc < 3) {
    std::fprintf(
        stderr,
        "usage: %s bench FOLDER [FROM TO] | time FOLDER FROM TO | pause FOLDER FROM TO RUNS | "
        "close FOLDER DUMP | shot FOLDER PNG\n",
        argv[0]);
    return 2;
  }
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  app.setQuitOnLastWindowClosed(false);
  if (std::strcmp(argv[1], "bench") == 0) {
    return argc >= 5 ? Bench(app, argv[2], argv[3], argv[4])
                     : Bench(app, argv[2], nullptr, nullptr);
  }
  if (std::strcmp(argv[1], "time") == 0 && argc >= 5)
    return TimeRun(app, argv[2], argv[3], argv[4]);
  if (std::strcmp(argv[1], "pause") == 0 && argc >= 6) {
    return PauseLatency(app, argv[2], argv[3], argv[4], std::max(1, std::atoi(argv[5])));
  }
  if (std::strcmp(argv[1], "close") == 0 && argc >= 4)
    return CloseDuringPass(app, argv[2], argv[3]);
  if (std::strcmp(argv[1], "about") == 0 && argc >= 4) return About(argv[2], argv[3]);
  if (std::strcmp(argv[1], "hold") == 0 && argc >= 4) {
    return Hold(app, argv[2], std::max(1, std::atoi(argv[3])),
                argc >= 5 && std::strcmp(argv[4], "chart") == 0);
  }
  if (std::strcmp(argv[1], "shot") == 0 && argc >= 4) {
    return argc >= 6 ? Screenshot(app, argv[2], argv[3], argv[4], argv[5])
                     : Screenshot(app, argv[2], argv[3], nullptr, nullptr);
  }
  std::fprintf(stderr, "unknown mode\n");
  return 2;
}
