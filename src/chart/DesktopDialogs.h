// The two desktop services the window and the list menu reach through their
// seams: a message box with an OK button, and the clipboard. DesktopSeams
// holds them, replaceable so that tests never wait on a modal dialog or a
// real clipboard; the defaults are the functions below.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace velk {

struct DesktopSeams {
  // Shows a message with an OK button only.
  std::function<void(const QString& text)> message;
  // Clears the clipboard and puts the text on it; may throw.
  std::function<void(const QString& text)> clipboard;
};

// Fills the empty members with the real services; messages are parented to
// window.
void UseDesktopDefaults(DesktopSeams& seams, QWidget* window);

// A warning box captioned "VELK" with an OK button only; returns when closed.
void ShowMessageBox(QWidget* parent, const QString& text);

// The same box, but shown without waiting (nor holding up a running pass:
// the window's events, and so the pass, go on); it deletes itself when
// closed. Object name "MessageBox".
void ShowMessageBoxLater(QWidget* parent, const QString& text);

// Clears the clipboard and puts the text on it as plain text. Throws
// std::runtime_error when there is no clipboard.
void SetClipboardText(const QString& text);

}  // namespace velk
