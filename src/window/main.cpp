// VELK: the window, nothing else. Reads no command line and no settings.
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

#include "scan/ProcessSetup.h"
#include "window/Form1.h"
#include "window/VelkApplication.h"
#include "window/VelkIcon.h"

namespace {

// Qt ends the program with an abort (status 134 and Qt's advice to
// reinstall) when it finds no display to open a window on. While the
// application starts, a fatal message therefore becomes a plain one and
// status 1; Qt's own warnings before it say what was tried, and are shown
// only then (a start that works shows nothing new).
bool starting = true;
QtMessageHandler qtHandler = nullptr;
QString startWarnings;

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (!starting) {
    qtHandler(type, context, text);
    return;
  }
  if (type != QtFatalMsg) {
    startWarnings += QStringLiteral("velk: (") + text + QStringLiteral(")\n");
    return;
  }
  std::fputs(
      "velk: the window cannot be opened: there is no display to open it on (DISPLAY or "
      "WAYLAND_DISPLAY unset, or the display refused the connection)\n",
      stderr);
  std::fputs(startWarnings.toLocal8Bit().constData(), stderr);
  std::fputs(
      "velk: on a machine without a desktop, velk-scan runs the same scan: velk-scan --help\n",
      stderr);
  std::_Exit(1);
}

}  // namespace

int main(int /*argc*/, char** argv) {
  // Before anything is opened: fds 0-2 taken, SIGXFSZ ignored.
  velk::PrepareProcess();
  // The workers' heaps grow by large steps: each small growth flushes the
  // TLB of every core of the pass.
  velk::GrowHeapsInLargeSteps();
  qtHandler = qInstallMessageHandler(OnQtMessage);
  // Only the program's name reaches Qt, so no option changes what it does.
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  velk::VelkApplication app(qtArgc, qtArgv);
  starting = false;
  if (!startWarnings.isEmpty()) std::fputs(startWarnings.toLocal8Bit().constData(), stderr);
  // Every window of the program (the chart, the dialogs) shows the icon.
  app.setWindowIcon(velk::VelkIcon());
  velk::Form1 form;
  form.show();
  const int status = app.exec();
  return app.OutOfMemory() ? 1 : status;
}
