#include "window/VelkApplication.h"

#include <QMessageBox>
#include <new>
#include <utility>

namespace velk {

const QString VelkApplication::kOutOfMemoryText = QStringLiteral(
    "VELK ran out of memory and ends now. The results file keeps the complete lines written "
    "so far. Close other programs or choose a smaller range, then start VELK again.");

VelkApplication::VelkApplication(int& argc, char** argv,
                                 std::function<void(const QString&)> message)
    : QApplication(argc, argv), message_(std::move(message)) {}

bool VelkApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::bad_alloc&) {
    if (!outOfMemory_) {
      outOfMemory_ = true;
      if (message_) {
        message_(kOutOfMemoryText);
      } else {
        QMessageBox::critical(nullptr, QStringLiteral("VELK"), kOutOfMemoryText);
      }
      closeAllWindows();
      exit(1);
    }
    return false;
  }
}

}  // namespace velk
