// FocusButton: Command1. A push button that shows a focus frame whenever it
// has the focus; the platform style draws one only after Tab was pressed, so
// the button looked the same focused or not.
#pragma once

#include <QPushButton>

namespace velk {

class FocusButton : public QPushButton {
  Q_OBJECT
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace velk
