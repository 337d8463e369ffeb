#include "chart/DesktopDialogs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <stdexcept>

namespace velk {

void UseDesktopDefaults(DesktopSeams& seams, QWidget* window) {
  if (!seams.message) {
    seams.message = [window](const QString& text) { ShowMessageBox(window, text); };
  }
  if (!seams.clipboard) seams.clipboard = SetClipboardText;
}

void ShowMessageBox(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("VELK"), text, QMessageBox::Ok, parent);
  box.exec();
}

void ShowMessageBoxLater(QWidget* parent, const QString& text) {
  auto* box =
      new QMessageBox(QMessageBox::Warning, QStringLiteral("VELK"), text, QMessageBox::Ok, parent);
  box->setObjectName(QStringLiteral("MessageBox"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
}

void SetClipboardText(const QString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) throw std::runtime_error("The clipboard can't be opened.");
  clipboard->clear();
  clipboard->setText(text);
}

}  // namespace velk
