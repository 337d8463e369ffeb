// VelkApplication: the program's QApplication. A pass runs inside a click
// handler, so running out of memory there would escape the event loop and
// abort the program; here it is caught where Qt hands out an event: the user
// is told, the window closed (which stops a pass between two numbers) and
// the event loop ends with status 1. Every line of the results file went
// out whole, so the file keeps only complete lines.
#pragma once

#include <QApplication>
#include <QString>
#include <functional>

namespace velk {

class VelkApplication final : public QApplication {
 public:
  // message shows the out-of-memory text; empty: a modal message box.
  VelkApplication(int& argc, char** argv, std::function<void(const QString&)> message = {});

  bool notify(QObject* receiver, QEvent* event) override;
  // Whether memory ran out: main then ends with status 1.
  bool OutOfMemory() const { return outOfMemory_; }

  static const QString kOutOfMemoryText;

 private:
  std::function<void(const QString&)> message_;
  bool outOfMemory_ = false;
};

}  // namespace velk
