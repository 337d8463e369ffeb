// ClickAndAwaitPass: a click on Command1 and, when it started a pass (which
// runs on a thread of its own), the window's events until the pass has
// ended and the window shows its end.
#pragma once

#include <QEventLoop>
#include <QPushButton>

#include "window/Form1.h"

namespace velk::tools {

inline void ClickAndAwaitPass(Form1& form, QPushButton& button) {
  QEventLoop ended;
  QObject::connect(&form, &Form1::PassEnded, &ended, &QEventLoop::quit);
  button.click();
  if (form.PassRunning()) ended.exec();
}

}  // namespace velk::tools
