// The two desktop services the window and the list menu reach through their
// seams by default: a message box with an OK button, and the clipboard.
#pragma once

#include <QString>

class QWidget;

namespace velk {

// A warning box captioned "VELK" with an OK button only; returns when closed.
void ShowMessageBox(QWidget* parent, const QString& text);

// Clears the clipboard and puts the text on it as plain text. Throws
// std::runtime_error when there is no clipboard.
void SetClipboardText(const QString& text);

}  // namespace velk
