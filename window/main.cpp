// VELK: the window, nothing else. Reads no command line and no environment.
#include <QApplication>
#include <QMessageBox>
#include <new>

#include "scan/ProcessSetup.h"
#include "window/Form1.h"

namespace {

// A pass runs inside a click handler, so running out of memory there would
// escape the event loop and abort the program. It is caught where Qt hands
// out an event instead: the user is told and the program ends with status 1.
// Every line of the results file went out whole, so the file keeps only
// complete lines.
class Application final : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
      if (!outOfMemory_) {
        outOfMemory_ = true;
        QMessageBox::critical(
            nullptr, QStringLiteral("VELK"),
            QStringLiteral("VELK ran out of memory and ends now. The results file keeps the "
                           "complete lines written so far. Close other programs or choose a "
                           "smaller range, then start VELK again."));
        // Closing the window stops a running pass between two numbers.
        closeAllWindows();
        exit(1);
      }
      return false;
    }
  }

  bool OutOfMemory() const { return outOfMemory_; }

 private:
  bool outOfMemory_ = false;
};

}  // namespace

int main(int /*argc*/, char** argv) {
  velk::PrepareProcess();
  // Only the program's name reaches Qt, so no option changes what it does.
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  Application app(qtArgc, qtArgv);
  velk::Form1 form;
  form.show();
  const int status = app.exec();
  return app.OutOfMemory() ? 1 : status;
}
