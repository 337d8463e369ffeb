// ListMenu: List1's context menu (right click or the menu key) with "Copy",
// "Show Chart" and "Export CSV...", and the chart window it opens.
#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "chart/ChartWindow.h"
#include "chart/DesktopDialogs.h"
#include "chart/ReportHistory.h"

class QAction;
class QListWidget;

namespace velk {

class ListMenu : public QObject {
  Q_OBJECT
 public:
  // The outside effects, replaceable so that tests never wait on a modal
  // dialog or a real clipboard. Empty members get the real ones.
  struct Seams : DesktopSeams {
    // Asks for the CSV file to write; empty when the user cancels.
    std::function<QString()> saveFileName;
    // Whether a scan pass is under way, so that the chart keeps its share
    // of the time small then; empty: always assumed.
    std::function<bool()> passRunning;
  };

  // list is List1; the menu, the chart and this object live as long as the
  // list's window.
  ListMenu(QListWidget& list, const ReportHistory& history, Seams seams);
  ~ListMenu() override;
  QListWidget& List() const noexcept { return list_; }

  QMenu* Menu() const noexcept { return menu_; }
  QAction* CopyAction() const noexcept { return copy_; }
  QAction* ShowChartAction() const noexcept { return showChart_; }
  QAction* ExportAction() const noexcept { return export_; }
  // Nothing until "Show Chart" was chosen once.
  ChartWindow* Chart() const noexcept { return chart_; }

  // The whole list to the clipboard, as the C key does.
  void Copy();
  void ShowChart();
  // Every line of the run, from the history (also those the list cut has
  // removed from List1), to a CSV file the user names.
  void ExportCsv();

 private:
  void Report(const QString& text);

  QListWidget& list_;
  const ReportHistory& history_;
  Seams seams_;
  QPointer<QMenu> menu_;
  QAction* copy_ = nullptr;
  QAction* showChart_ = nullptr;
  QAction* export_ = nullptr;
  QPointer<ChartWindow> chart_;
};

// Gives the window's List1 (found by its object name) the context menu.
// history is the one the window feeds with every report line; the seams are
// usually the window's own. Installing again replaces the earlier menu and
// its chart. Returns the menu, owned by the window; nothing when the window
// has no List1.
ListMenu* InstallListMenu(QWidget& window, const ReportHistory& history,
                          ListMenu::Seams seams = {});

}  // namespace velk
