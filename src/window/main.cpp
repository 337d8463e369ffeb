// VELK: the window, nothing else. Reads no command line and no environment.
#include "scan/ProcessSetup.h"
#include "window/Form1.h"
#include "window/VelkApplication.h"
#include "window/VelkIcon.h"

int main(int /*argc*/, char** argv) {
  // Before anything is opened: fds 0-2 taken, SIGXFSZ ignored.
  velk::PrepareProcess();
  // Only the program's name reaches Qt, so no option changes what it does.
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  velk::VelkApplication app(qtArgc, qtArgv);
  // Every window of the program (the chart, the dialogs) shows the icon.
  app.setWindowIcon(velk::VelkIcon());
  velk::Form1 form;
  form.show();
  const int status = app.exec();
  return app.OutOfMemory() ? 1 : status;
}
