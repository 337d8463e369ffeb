// Form1: VELK's one window. Holds the scan state, the controls under their
// designer names and the handlers of the run control, the keys, the saving
// toggle and the range follow-up; starts the scan pass on a thread of its
// own, which reports through a PassRelay: its lines and progress reach the
// window in batches at the repaint pace, through queued calls, and Pause,
// Esc and the close reach the pass through its PassControl.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "chart/ReportHistory.h"
#include "scan/PD.h"
#include "scan/PassControl.h"
#include "scan/PassSink.h"
#include "scan/Result.h"
#include "scan/ScanState.h"
#include "window/DesktopDialogs.h"
#include "window/PassRelay.h"

class QAction;
class QCheckBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QTextEdit;
class QPushButton;

namespace velk {

class ListMenu;
class ReportList;

class Form1 : public QWidget {
  Q_OBJECT
 public:
  // The outside effects of the window, replaceable so that tests never wait
  // on a modal dialog, a real clipboard or the end of the process.
  // Empty members get the real ones.
  struct Seams : DesktopSeams {
    // Ends the program once the window is closed.
    std::function<void()> endProgram;
    // Opens a folder in the desktop's file manager; false when it could not.
    // Empty: xdg-open (OpenFolderOnDesktop), whose failure, reported when
    // it ends, shows a message with the folder's path.
    std::function<bool(const QString& folder)> openFolder;
    // The folder that holds the program (empty: the real one), and where an
    // installed program saves instead (empty: UserResultsFolder()).
    QString programFolder;
    QString userFolder;
    // Run on the pass's thread at each of its reports, with the pass's
    // control and a call that hands its lines and progress to the window
    // at once (empty: nothing; tests hold a pass there at a number, until
    // they act).
    std::function<void(double counter, const PassControl& control,
                       const std::function<void()>& handOver)>
        passReport;
  };

  // resultsFolder empty: the folder that holds the program, or the user's
  // own results folder for a program installed for all users
  // (ChooseResultsPlace).
  explicit Form1(std::string resultsFolder = {}, Seams seams = {}, QWidget* parent = nullptr);
  ~Form1() override;

  // Whether a pass runs now, on its thread. The pass owns State() while it
  // runs: read it only when none runs (after PassEnded).
  bool PassRunning() const noexcept { return passRunning_; }
  // How the last pass ended; none before the first.
  const std::optional<PassResult>& LastPassResult() const noexcept { return lastResult_; }

  ScanState& State() noexcept { return state_; }
  const ScanState& State() const noexcept { return state_; }
  // Every report line of the current run, for the chart and CSV export. A
  // pass started after a finished one is a new run and starts it afresh.
  const ReportHistory& History() const noexcept { return history_; }
  // Whether results go to the user's own folder instead of the program's.
  bool SavesPerUser() const noexcept { return perUser_; }

  std::string FromText() const;
  std::string ToText() const;
  void SetRangeEnabled(bool enabled);
  std::string ResultsFolder() const;
  // The results file a start made, and the backup it kept of an earlier one.
  void SetSaveToFileTooltip(const std::string& text, const std::string& backup);
  // List1 (positions count from 0), with the lines held back until the
  // window next handles its events.
  void AppendLine(const std::string& line);
  // A line of the pass: the history takes its figures, not its text.
  void AppendLine(const std::string& line, const ReportDoubles& figures);
  int ListCount() const;
  void RemoveLine(int position);
  void SetLineSelected(int position, bool selected);
  // The number and status text txCurrent shows (from the pass's reports).
  double CurrentCounter() const noexcept { return counter_; }
  bool HasCurrent() const noexcept { return hasCurrent_; }
  const std::string& CurrentTail() const noexcept { return tail_; }

 signals:
  // A pass has ended and the window shows its end (caption, list,
  // txCurrent, any message); the pass's thread is gone.
  void PassEnded();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  using Clock = std::chrono::steady_clock;

  void BuildControls();
  void FormLoad();
  void FormKeyDown(int keyCode);
  void Command1Click();
  void ckPrintClick();
  void txFromChange();

  void CopyList();
  // The results file a fresh start would create now, or why it would
  // refuse to.
  Result<QString> NextResultsPath() const;
  // ckPrint's tooltip before the first start: where the lines go.
  void ShowWhereLinesGo();
  // The menu's entries of the window: the results file, its folder, About.
  void AddWindowActions(ListMenu& menu);
  void OpenResultsFolder();
  // Says that the folder could not be opened (why: the opener's reason, or
  // empty), with its path to copy.
  void ReportFolderNotOpened(const QString& folder, const QString& why);
  // What the menu says of the results file: the one being written, the
  // one the last pass with saving wrote, or that there is none and why.
  QString ResultsFileStatus() const;
  // A pass after a finished one: it lists only.
  QString ListOnlyText() const;
  void ShowAbout();
  QString AboutText() const;
  // How many characters a line of the folder in the About box may hold.
  int AboutPathWidth() const;
  // Creates the user's own results folder when a start is about to save.
  void PrepareResultsFolder();
  void ShowMessage(const QString& text);
  // Accessible names and descriptions (AccessibleNames.h).
  void NameControls();
  // ckPrint's tooltip, and its accessible description with it.
  void SetPrintTip(const QString& tip);
  void ChooseFonts();
  void SetCurrentText(const QString& text);
  // txCurrent's size and line height for a text, so that all of it shows.
  void FitCurrent(const QString& text);
  // txCurrent from the counter and tail the scan last set.
  void PaintCurrent();
  // A key event seen again while it travels up from the focused control
  // (event is a key press).
  bool IsKeyPropagation(QEvent* event, QWidget* receiver);

  // A stop for the running pass (Pause, Esc, close), which marks the state
  // for a resume when it stops; with no pass running, the mark itself.
  void RequestStop();

  // The pass on its thread: started by the click, its reports handled here
  // on the window's thread as they arrive, and its end.
  void StartPass();
  void PassStartedHere(const PassStarted& started);
  void PassBatchHere(PassRelay::Batch batch);
  void PassEndedHere(const PassResult& result);
  // What the pass sent before its thread ended, its end last.
  void TakeWhatThePassSent();
  // Inside a batch's handling, where a close waits for the pass: what the
  // pass sent after the batch is taken once the batch is in.
  bool inBatch_ = false;
  bool takePending_ = false;

 protected:
  // A batch's lines, in order, with List1's cut and the newest line's
  // selection (again at each of the pass's reports after a cut, reports
  // giving after how many lines each came), put into List1 at the next
  // flush.
  virtual void AddReportLines(const std::vector<PassRelay::Line>& lines,
                              const std::vector<std::size_t>& reports);

 private:
  // Waits for the pass's thread to end (it stops at its next number once
  // asked to), then handles what it still sent.
  void AwaitPass();

  // What the menu says of the results file, while the pass owns the state:
  // taken at the start and from the pass's Started.
  struct FileFacts {
    std::string path;
    bool open = false;
    bool save = false;
    StartKind start = StartKind::kFresh;
  };
  FileFacts Facts() const;

  ScanState state_;
  PassControl control_;
  std::thread passThread_;
  std::unique_ptr<PassRelay> relay_;
  bool passRunning_ = false;
  std::optional<PassResult> lastResult_;
  FileFacts passFacts_;
  // The click that started the pass: what a refusal puts back.
  QString clickCaption_;
  bool stopBefore_ = false;
  bool rangeBefore_ = true;
  ReportHistory history_;  // every report line, for the chart
  std::string resultsFolder_;
  bool perUser_ = false;
  Seams seams_;
  QPointer<QAction> resultsPathAction_;

  ReportList* List1 = nullptr;
  QCheckBox* ckPrint = nullptr;
  QPushButton* Command1 = nullptr;
  QLineEdit* txFrom = nullptr;
  QLineEdit* txTo = nullptr;
  QFrame* Frame1 = nullptr;
  QTextEdit* txCurrent = nullptr;
  QLabel* Label1 = nullptr;

  QString shownCurrent_;
  bool closing_ = false;
  bool scrollPending_ = false;

  // During a pass, lines and selection changes wait here until the window
  // next handles its events: one insertion and one selection change per
  // paint instead of one per line (each costs a relayout and a repaint).
  QStringList pendingLines_;
  std::map<int, bool> pendingSelection_;
  // The newest entries of List1 removed but still there, taken out in one
  // removal (TakeOutRemoved) at the next flush.
  int shownRemoved_ = 0;
  void TakeOutRemoved();
  void FlushList();

  // What this window last did to the selection, so that the scan's
  // reselection of the newest line costs nothing when it is already so.
  // Forgotten when anyone else changes the selection.
  int knownSelected_ = -1;
  int knownDeselected_ = -1;
  bool selecting_ = false;

  QEvent* lastKeyEvent_ = nullptr;
  quint64 lastKeyTimestamp_ = 0;
  // A Ctrl+C being handed to its control before the list's copy.
  bool handingOnCopyKey_ = false;
  // The last pass ran to the end of the range; the next one starts a new
  // run, whose first line clears the history.
  bool lastPassFinished_ = false;
  bool newRunPending_ = false;
  double currentLineHeight_ = 0;  // txCurrent's, in pixels
  QString currentShape_;          // the text FitCurrent chose for, digits as 0
  QPointer<QWidget> lastKeyReceiver_;

  // The steps between two of the pass's reports, as its relay last tuned
  // them: the next pass starts there.
  int reportEvery_ = 1;
  double counter_ = 0;
  bool hasCurrent_ = false;
  std::string tail_;
  // The list cut removed lines: the newest is selected at the next report.
  bool selectPending_ = false;

  // The run's progress in the history's summary: the numbers stepped since
  // the run's first and the time its passes took, pauses not counted.
  void StartRunClock();
  void NoteProgress();
  double passFirst_ = 0;     // the pass's first number (its Started)
  bool runPending_ = false;  // this pass, once it starts, begins a run
  bool runStarted_ = false;  // a pass has started since the window opened
  double runFirst_ = 0;      // the run's first number
  double runSeconds_ = 0;    // its earlier passes
  Clock::time_point passStart_{};
};

}  // namespace velk
