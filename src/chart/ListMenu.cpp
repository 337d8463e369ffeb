#include "chart/ListMenu.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QListWidget>
#include <QMenu>
#include <exception>
#include <utility>

#include "chart/CsvExport.h"
#include "chart/DesktopDialogs.h"
#include "chart/ListText.h"
#include "chart/MessageText.h"

namespace velk {
ListMenu::ListMenu(QListWidget& list, const ReportHistory& history, Seams seams)
    : QObject(list.window()), list_(list), history_(history), seams_(std::move(seams)) {
  QWidget* window = list.window();
  UseDesktopDefaults(seams_, window);
  if (!seams_.saveFileName) {
    seams_.saveFileName = [window] {
      return QFileDialog::getSaveFileName(window,
                                          QStringLiteral("Export CSV: every line of the run"),
                                          QDir::home().filePath(QStringLiteral("velk.csv")),
                                          QStringLiteral("CSV files (*.csv);;All files (*)"));
    };
  }

  menu_ = new QMenu(&list_);
  menu_->setObjectName(QStringLiteral("ListMenu"));
  copy_ = menu_->addAction(QStringLiteral("Copy"));
  copy_->setObjectName(QStringLiteral("CopyAction"));
  showChart_ = menu_->addAction(QStringLiteral("Show Chart"));
  showChart_->setObjectName(QStringLiteral("ShowChartAction"));
  export_ = menu_->addAction(QStringLiteral("Export CSV..."));
  export_->setObjectName(QStringLiteral("ExportAction"));
  connect(copy_, &QAction::triggered, this, [this] { Copy(); });
  connect(showChart_, &QAction::triggered, this, [this] { ShowChart(); });
  connect(export_, &QAction::triggered, this, [this] { ExportCsv(); });

  // popup, not exec: the menu must not hold up a running pass.
  list_.setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&list_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { menu_->popup(list_.viewport()->mapToGlobal(at)); });
}

ListMenu::~ListMenu() {
  delete chart_;
  delete menu_;
}

void ListMenu::Report(const QString& text) {
  seams_.message(ShortenLongWords(text));
}

void ListMenu::Copy() {
  try {
    seams_.clipboard(ListText(list_));
  } catch (const std::exception& e) {
    Report(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    Report(QStringLiteral("The list could not be copied."));
  }
}

void ListMenu::ShowChart() {
  if (chart_ == nullptr) chart_ = new ChartWindow(history_, list_.window(), seams_.passRunning);
  chart_->show();
  chart_->raise();
  chart_->activateWindow();
}

void ListMenu::ExportCsv() {
  const QString path = seams_.saveFileName();
  if (path.isEmpty()) return;
  if (const std::optional<QString> failure = WriteCsv(path, HistoryLines(history_))) {
    Report(QStringLiteral("The CSV file \"%1\" could not be written: %2")
               .arg(QDir::toNativeSeparators(path), *failure));
  }
}

ListMenu* InstallListMenu(QWidget& window, const ReportHistory& history, ListMenu::Seams seams) {
  auto* list = window.findChild<QListWidget*>(QStringLiteral("List1"));
  if (list == nullptr) return nullptr;
  for (ListMenu* earlier : window.findChildren<ListMenu*>(Qt::FindDirectChildrenOnly)) {
    if (&earlier->List() == list) delete earlier;
  }
  return new ListMenu(*list, history, std::move(seams));
}

}  // namespace velk
