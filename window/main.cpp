// VELK: the window, nothing else. Reads no command line and no environment.
#include <QApplication>

#include "window/Form1.h"

int main(int /*argc*/, char** argv) {
  // Only the program's name reaches Qt, so no option changes what it does.
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QApplication app(qtArgc, qtArgv);
  velk::Form1 form;
  form.show();
  return app.exec();
}
