// GUI tests of Form1: real widgets on the offscreen platform, found by their
// object names; messages, the clipboard and the end of the program go
// through the window's seams so that nothing modal ever waits.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "report/RunSummary.h"
#include "scan/PD.h"
#include "scan/ScanState.h"
#include "testing/GoldenLines.h"
#include "testing/ListSink.h"
#include "testing/PassGate.h"
#include "testing/TempFolder.h"
#include "window/FontChoice.h"
#include "window/Form1.h"
#include "window/PassRelay.h"
#include "window/ReportList.h"
#include "window/ResultsPlace.h"
#include "window/tests/StandInOpener.h"

using velk::Form1;

namespace {

constexpr const char* kLongTo = "1000000000";

// A window in a fresh results folder, with recording seams.
struct Harness {
  // adjust, when given, sees the seams last; with chooseFolder the window
  // chooses its results folder itself (from the seams' program and user
  // folders).
  explicit Harness(bool realClipboard = false, const QString& folder = QString(),
                   const std::function<void(Form1::Seams&)>& adjust = {},
                   bool chooseFolder = false) {
    Form1::Seams seams;
    seams.message = [this](const QString& text) { messages << text; };
    if (!realClipboard) {
      seams.clipboard = [this](const QString& text) {
        ++clipboardCalls;
        clipboardText = text;
        if (clipboardFailure) throw std::runtime_error(clipboardFailure);
      };
    }
    seams.endProgram = [this] { ++endCalls; };
    seams.openFolder = [this](const QString& opened) {
      openedFolders << opened;
      return true;
    };
    seams.passReport = gate.Hook();
    if (adjust) adjust(seams);
    const QString where = folder.isEmpty() ? QString::fromStdString(dir.Path()) : folder;
    form = std::make_unique<Form1>(chooseFolder ? std::string() : where.toStdString(), seams);
    form->show();
  }

  template <class T>
  T* Get(const char* name) const {
    T* widget = form->findChild<T*>(QString::fromLatin1(name));
    if (widget == nullptr) qFatal("no control named %s", name);
    return widget;
  }
  QPushButton* Command1() const { return Get<QPushButton>("Command1"); }
  QLineEdit* txFrom() const { return Get<QLineEdit>("txFrom"); }
  QLineEdit* txTo() const { return Get<QLineEdit>("txTo"); }
  QCheckBox* ckPrint() const { return Get<QCheckBox>("ckPrint"); }
  QListWidget* List1() const { return Get<QListWidget>("List1"); }
  QTextEdit* txCurrent() const { return Get<QTextEdit>("txCurrent"); }

  // A click on Command1, and the pass it starts (if any) to its end; the
  // window handles its events meanwhile, During's among them.
  void Click() const {
    QTest::mouseClick(Command1(), Qt::LeftButton);
    AwaitPass();
  }
  // Returns once no pass runs (at once when none does).
  void AwaitPass() const {
    QEventLoop ended;
    QObject::connect(form.get(), &Form1::PassEnded, &ended, &QEventLoop::quit);
    if (form->PassRunning()) ended.exec();
  }
  // A range whose pass lasts long enough for the event processing inside
  // it to act several times (the default one may be over in a few
  // milliseconds); 31622 lines, below the list cut.
  void LongRange() const { txTo()->setText(QString::fromLatin1(kLongTo)); }
  // The pass is held at its first report from 10^6 on (1000 lines shown),
  // until the test stops it or lets it go: what the test does then meets a
  // running pass, however fast the pass is.
  void HoldMidway() { gate.HoldAt(1e6); }
  bool HeldWith(int lines) const { return gate.Held() && List1()->count() >= lines; }
  // A stretched check box is hit only near its left edge, where the box is.
  void ClickPrint() const {
    QTest::mouseClick(ckPrint(), Qt::LeftButton, {}, QPoint(6, ckPrint()->height() / 2));
  }
  QStringList Lines() const {
    QStringList lines;
    for (int i = 0; i < List1()->count(); ++i) lines << List1()->item(i)->text();
    return lines;
  }
  QString FilePath(const QString& from = QStringLiteral("1")) const {
    return QString::fromStdString(dir.Path()) + QStringLiteral("/PSQP-") + from +
           QStringLiteral(".txt");
  }
  // From the next round of the window's events on (during a pass too),
  // calls fn each time until it returns true.
  void During(std::function<bool()> fn) {
    auto* timer = new QTimer(form.get());
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, form.get(), [timer, fn] {
      if (fn()) timer->stop();
    });
    timer->start();
  }

  // A pass held when the test ends goes (the window stops it).
  ~Harness() {
    gate.Release();
    form.reset();
  }

  velk::testing::TempFolder dir;
  mutable velk::testing::PassGate gate;
  QStringList messages;
  int clipboardCalls = 0;
  QString clipboardText;
  const char* clipboardFailure = nullptr;
  int endCalls = 0;
  QStringList openedFolders;
  std::unique_ptr<Form1> form;
};

QAction* MenuAction(const Harness& h, const char* name) {
  auto* action = h.form->findChild<QAction*>(QString::fromLatin1(name));
  if (action == nullptr) qFatal("no action named %s", name);
  return action;
}

QString ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("<missing>");
  return QString::fromLatin1(file.readAll());
}

QString WithCrLf(const QStringList& lines) {
  QString text;
  for (const QString& line : lines) text += line + QStringLiteral("\r\n");
  return text;
}

// The lines of a pass over the range, from the scan alone.
QStringList OracleLines(const std::string& from, const std::string& to) {
  velk::ScanState state;
  velk::testing::ListSink window;
  window.SetYieldEvery(1 << 30);  // nobody to report to
  velk::PassRequest request;
  request.fromText = from;
  request.toText = to;
  request.reportEvery = 1 << 30;
  velk::PassControl control;
  velk::PD(state, request, window, control);
  QStringList lines;
  for (const std::string& line : window.Lines()) lines << QString::fromStdString(line);
  return lines;
}

const QStringList kHundred = [] {
  QStringList lines;
  for (const std::string& line : velk::testing::kLines1To100) lines << QString::fromStdString(line);
  return lines;
}();

int Px(int twips) {
  const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
  return static_cast<int>(twips * dpi / 1440.0 + 0.5);
}

}  // namespace

class Form1Test : public QObject {
  Q_OBJECT
 private slots:
  void placesControlsFromTheTable_data();
  void placesControlsFromTheTable();
  void hasTheDesignerValues();
  void runOverOneToHundredGivesTheTenLines();
  void pauseShowsTheCounterAndTheLastInterval();
  void pauseAndResumeGoOnAtTheNextNumber();
  void escBeforeAStartDisablesForGood_data();
  void escBeforeAStartDisablesForGood();
  void escDuringARunStopsIt();
  void rangeFollowUp_data();
  void rangeFollowUp();
  void changingTxToTriggersNothing();
  void copyKeyCopiesAndStillReachesTheControl_data();
  void copyKeyCopiesAndStillReachesTheControl();
  void copyingAnEmptyListPutsEmptyText();
  void keyFailureIsShownAndChangesNothing();
  void savingToggleBeforeTheStart();
  void savingToggleIsUndoneAfterAStart_data();
  void savingToggleIsUndoneAfterAStart();
  void enterPressesCommand1_data();
  void enterPressesCommand1();
  void lastBelowFirstDoesNothing();
  void pauseAndResumeInOneYieldDoNotNest_data();
  void pauseAndResumeInOneYieldDoNotNest();
  void refusedStartIsReportedAndUndone_data();
  void refusedStartIsReportedAndUndone();
  void saveToFileNamesWhatTheStartDoes_data();
  void saveToFileNamesWhatTheStartDoes();
  void failedWriteIsReportedAsAPause();
  void closeDuringAPassKeepsEveryLine();
  void passRunsOnAThreadOfItsOwn();
  void windowGoneMidRunLeavesWholeLines();
  void relayBehindTheWindowKeepsEveryLineInOrder();
  void closeDuringAPassInARealProcess();
  void dragCarriesTheSelectedLines();
  void longRunListMatchesTheScan();
  void bufferedListAgreesWithThePlainList();
  void batchesAcrossTheCutKeepTheLinesOfOneAtATime();
  void listIsCutPast32000Lines();
  void clicksAfterTheEndPauseThenRunAgain();
  void equalEndsStartAPass();
  void endOfTheDefaultRunIsReadable();
  void widerLinesGetTheScrollBar();
  void captionsFitTheirRectangles();
  void ctrlCCopiesTheWholeListAfterTheControl_data();
  void ctrlCCopiesTheWholeListAfterTheControl();
  void longTextsInMessagesAreShortened();
  void firstFocusAndTabOrder();
  void focusIsVisible_data();
  void focusIsVisible();
  void firstFittingFontSkipsMissingFaces();
  void copyKeyOnAParentAfterOneOnItsChild();
  void earlierFileIsKeptAsANumberedBackup();
  void resultsPlace_data();
  void resultsPlace();
  void installedWindowSavesInTheUsersFolder();
  void menuShowsTheFileOpensItsFolderAndAbout();
  void menuCopyCopiesTheSelection();
  void shiftF10OpensTheMenuAndItsEscEndsNoRun();
  void windowIconIsSet();
  void emptyPassShowsNoCounter_data();
  void emptyPassShowsNoCounter();
  void exportCsvLeavesThePassStepping();
  void numbersUpTo2To53AreShownWhole_data();
  void numbersUpTo2To53AreShownWhole();
  void controlsHaveAccessibleNames();
  void menuNamesTheFileOfTheLastPass();
  void openResultsFolderReportsTheOpenersFailure_data();
  void openResultsFolderReportsTheOpenersFailure();
  void aboutBreaksTheFolderOnlyAtSeparators();
};

void Form1Test::placesControlsFromTheTable_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("parent");
  QTest::addColumn<QRect>("twips");
  QTest::newRow("List1") << "List1"
                         << "Form1" << QRect(135, 165, 4395, 4740);
  QTest::newRow("ckPrint") << "ckPrint"
                           << "Form1" << QRect(3270, 4995, 1245, 225);
  QTest::newRow("Command1") << "Command1"
                            << "Form1" << QRect(3300, 5310, 1215, 375);
  QTest::newRow("txFrom") << "txFrom"
                          << "Form1" << QRect(120, 5332, 1500, 330);
  QTest::newRow("txTo") << "txTo"
                        << "Form1" << QRect(1680, 5332, 1500, 330);
  QTest::newRow("Frame1") << "Frame1"
                          << "Form1" << QRect(45, 5685, 5685, 465);
  QTest::newRow("txCurrent") << "txCurrent"
                             << "Frame1" << QRect(0, 90, 3165, 300);
  QTest::newRow("Label1") << "Label1"
                          << "Frame1" << QRect(3240, 105, 1350, 360);
}

void Form1Test::placesControlsFromTheTable() {
  QFETCH(QString, name);
  QFETCH(QString, parent);
  QFETCH(QRect, twips);
  Harness h;
  auto* widget = h.form->findChild<QWidget*>(name);
  QVERIFY(widget != nullptr);
  QCOMPARE(widget->parentWidget()->objectName(), parent);
  QCOMPARE(widget->geometry(),
           QRect(Px(twips.left()), Px(twips.top()), Px(twips.width()), Px(twips.height())));
}

void Form1Test::hasTheDesignerValues() {
  Harness h;
  Form1& form = *h.form;
  QCOMPARE(form.windowTitle(), QStringLiteral("VELK"));
  QCOMPARE(form.size(), QSize(Px(4740), Px(6135)));
  QCOMPARE(form.minimumSize(), form.maximumSize());
  QVERIFY(form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(!form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

  QCOMPARE(h.List1()->toolTip(),
           QStringLiteral("Perfect Square, Interval Count, Prime Count, Prime Ratio, Log Count, "
                          "Log Ratio, Difference"));
  QCOMPARE(h.List1()->selectionMode(), QAbstractItemView::ExtendedSelection);
  QVERIFY(h.List1()->dragEnabled());
  QVERIFY(h.List1()->uniformItemSizes());
  QCOMPARE(h.ckPrint()->text(), QStringLiteral("Save to File"));
  QVERIFY(h.ckPrint()->isChecked());
  QVERIFY(form.State().SaveToFile);
  QCOMPARE(h.Command1()->text(), QStringLiteral("Test"));
  QVERIFY(h.Command1()->isDefault());
  QCOMPARE(h.txFrom()->text(), QStringLiteral("1"));
  QCOMPARE(h.txTo()->text(), QStringLiteral("100000000"));
  QCOMPARE(h.Get<QLabel>("Label1")->text(), QStringLiteral("Press Esc. to Stop"));
  QCOMPARE(h.Get<QFrame>("Frame1")->frameShape(), QFrame::NoFrame);

  QTextEdit* current = h.txCurrent();
  QVERIFY(current->isReadOnly());
  QCOMPARE(current->frameShape(), QFrame::NoFrame);
  QCOMPARE(current->font().family(), QStringLiteral("Lucida Console"));
  QCOMPARE(current->font().pointSizeF(), 8.25);
  QVERIFY(QFontInfo(current->font()).fixedPitch());
  QCOMPARE(current->palette().color(QPalette::Base), current->palette().color(QPalette::Button));
  QCOMPARE(current->palette().color(QPalette::Text),
           current->palette().color(QPalette::ButtonText));
  QCOMPARE(form.ResultsFolder(), h.dir.Path());
}

void Form1Test::runOverOneToHundredGivesTheTenLines() {
  Harness h;
  h.txTo()->setText(QStringLiteral("100"));
  h.Click();
  QCOMPARE(h.Lines(), kHundred);
  QCOMPARE(ReadAll(h.FilePath()), WithCrLf(kHundred));
  // Finished: the caption stays "Pause", the range stays disabled.
  QCOMPARE(h.Command1()->text(), QStringLiteral("Pause"));
  QVERIFY(h.Command1()->isEnabled());
  QVERIFY(!h.txFrom()->isEnabled());
  QVERIFY(!h.txTo()->isEnabled());
  QVERIFY(!h.form->State().FileNo.IsOpen());
  QCOMPARE(h.ckPrint()->toolTip(), h.FilePath());
  QVERIFY(h.messages.isEmpty());
  // The newest line is the selected one.
  QCOMPARE(h.List1()->selectedItems().size(), 1);
  QCOMPARE(h.List1()->selectedItems().front()->text(), kHundred.back());
}

void Form1Test::pauseShowsTheCounterAndTheLastInterval() {
  Harness h;
  h.LongRange();
  h.HoldMidway();
  h.During([&] { return h.HeldWith(30) && (h.Command1()->click(), true); });
  h.Click();
  QCOMPARE(h.Command1()->text(), QStringLiteral("Resume"));
  const double resumeAt = velk::AsDouble(h.form->State().ResumeAt);
  QVERIFY(resumeAt > 0);
  const QString text = h.txCurrent()->toPlainText();
  static const QRegularExpression kForm(QStringLiteral("^ (\\d+)   (\\d+) - (\\d+): (\\d+)$"));
  const QRegularExpressionMatch match = kForm.match(text);
  QVERIFY2(match.hasMatch(), qPrintable(text));
  QCOMPARE(match.captured(1).toDouble(), resumeAt);
  const double from = match.captured(2).toDouble();
  const double to = match.captured(3).toDouble();
  QCOMPARE(to - from, match.captured(4).toDouble());
  QVERIFY(to <= resumeAt);
  QCOMPARE(text, QString::fromStdString(" " + std::to_string(static_cast<long long>(resumeAt)) +
                                        "   " + h.form->CurrentTail()));
}

void Form1Test::pauseAndResumeGoOnAtTheNextNumber() {
  Harness h;
  h.LongRange();
  h.HoldMidway();
  h.During([&] { return h.HeldWith(50) && (h.Command1()->click(), true); });
  h.Click();
  QCOMPARE(h.Command1()->text(), QStringLiteral("Resume"));
  const double resumeAt = velk::AsDouble(h.form->State().ResumeAt);
  QVERIFY(resumeAt > 0 && resumeAt < 1e9);
  const QStringList beforeResume = h.Lines();
  QCOMPARE(ReadAll(h.FilePath()), WithCrLf(beforeResume));
  struct stat before {};
  QCOMPARE(::stat(QFile::encodeName(h.FilePath()).constData(), &before), 0);

  h.Click();  // Resume: runs to the end
  QCOMPARE(h.Command1()->text(), QStringLiteral("Pause"));
  const QStringList expected = OracleLines("1", kLongTo);
  QCOMPARE(h.Lines(), expected);
  // The file was not created anew: it holds the lines from before the pause.
  QCOMPARE(ReadAll(h.FilePath()), WithCrLf(expected));
  struct stat after {};
  QCOMPARE(::stat(QFile::encodeName(h.FilePath()).constData(), &after), 0);
  QCOMPARE(after.st_ino, before.st_ino);
}

void Form1Test::escBeforeAStartDisablesForGood_data() {
  QTest::addColumn<bool>("byEnter");
  QTest::newRow("then a click") << false;
  QTest::newRow("then Enter") << true;
}

void Form1Test::escBeforeAStartDisablesForGood() {
  QFETCH(bool, byEnter);
  Harness h;
  h.txTo()->setText(QStringLiteral("100"));
  QTest::keyClick(h.txTo(), Qt::Key_Escape);
  QVERIFY(!h.Command1()->isEnabled());
  QVERIFY(h.form->State().StopRequested);
  if (byEnter) {
    QTest::keyClick(h.txTo(), Qt::Key_Return);
  } else {
    h.Click();
  }
  QVERIFY(!h.Command1()->isEnabled());
  QCOMPARE(h.Command1()->text(), QStringLiteral("Test"));
  QCOMPARE(h.List1()->count(), 0);
  QVERIFY(!QFile::exists(h.FilePath()));
}

void Form1Test::escDuringARunStopsIt() {
  Harness h;
  h.LongRange();
  h.HoldMidway();
  h.During([&] {
    if (!h.HeldWith(20)) return false;
    QTest::keyClick(h.List1(), Qt::Key_Escape);
    return true;
  });
  h.Click();
  QVERIFY(!h.Command1()->isEnabled());
  QCOMPARE(h.Command1()->text(), QStringLiteral("Pause"));
  const double resumeAt = velk::AsDouble(h.form->State().ResumeAt);
  QVERIFY(resumeAt > 0 && resumeAt < 1e9);
  QCOMPARE(ReadAll(h.FilePath()), WithCrLf(h.Lines()));
}

void Form1Test::rangeFollowUp_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("to");
  QTest::newRow("greater than the end") << "200000000"
                                        << "2000000000";
  QTest::newRow("smaller") << "5000"
                           << "100000000";
  QTest::newRow("equal") << "100000000"
                         << "100000000";
  QTest::newRow("no number") << "x"
                             << "100000000";
  QTest::newRow("negative") << "-300000000"
                            << "100000000";
}

void Form1Test::rangeFollowUp() {
  QFETCH(QString, typed);
  QFETCH(QString, to);
  Harness h;
  h.txFrom()->setFocus();
  h.txFrom()->clear();
  QTest::keyClicks(h.txFrom(), typed);
  QCOMPARE(h.txFrom()->text(), typed);
  QCOMPARE(h.txTo()->text(), to);
}

void Form1Test::changingTxToTriggersNothing() {
  Harness h;
  h.txTo()->clear();
  QTest::keyClicks(h.txTo(), QStringLiteral("0"));
  QCOMPARE(h.txFrom()->text(), QStringLiteral("1"));
  QCOMPARE(h.txTo()->text(), QStringLiteral("0"));
}

void Form1Test::copyKeyCopiesAndStillReachesTheControl_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<char>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<QString>("boxText");  // what the box holds after the key
  QTest::newRow("c in txFrom") << "txFrom" << 'c' << int(Qt::NoModifier) << "1c";
  QTest::newRow("C in txTo") << "txTo" << 'C' << int(Qt::ShiftModifier) << "100000000C";
  QTest::newRow("Ctrl+C in txFrom") << "txFrom" << 'c' << int(Qt::ControlModifier) << "1";
  QTest::newRow("c on List1") << "List1" << 'c' << int(Qt::NoModifier) << "";
  QTest::newRow("c on ckPrint") << "ckPrint" << 'c' << int(Qt::NoModifier) << "";
  QTest::newRow("c on Command1") << "Command1" << 'c' << int(Qt::NoModifier) << "";
}

void Form1Test::copyKeyCopiesAndStillReachesTheControl() {
  QFETCH(QString, control);
  QFETCH(char, key);
  QFETCH(int, modifiers);
  QFETCH(QString, boxText);
  Harness h;
  h.form->AppendLine("1 , 1 , 0 , . , 0 , . , 0");
  h.form->AppendLine("4 , 3 , 2 , 66.67 , 1 , 33.33 , 1");
  auto* widget = h.form->findChild<QWidget*>(control);
  widget->setFocus();
  if (auto* box = qobject_cast<QLineEdit*>(widget)) box->end(false);
  QTest::keyClick(widget, key, Qt::KeyboardModifiers(modifiers));
  QCOMPARE(h.clipboardCalls, 1);  // once, however far the key travels
  QCOMPARE(h.clipboardText,
           QStringLiteral("1 , 1 , 0 , . , 0 , . , 0\r\n4 , 3 , 2 , 66.67 , 1 , 33.33 , 1\r\n"));
  if (auto* box = qobject_cast<QLineEdit*>(widget)) QCOMPARE(box->text(), boxText);
}

void Form1Test::copyingAnEmptyListPutsEmptyText() {
  Harness h(/*realClipboard=*/true);
  QGuiApplication::clipboard()->setText(QStringLiteral("left over"));
  QTest::keyClick(h.form.get(), Qt::Key_C);
  QCOMPARE(QGuiApplication::clipboard()->text(), QString());
  h.form->AppendLine("1 , 1 , 0 , . , 0 , . , 0");
  QTest::keyClick(h.form.get(), Qt::Key_C);
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1 , 1 , 0 , . , 0 , . , 0\r\n"));
  QVERIFY(h.messages.isEmpty());
}

void Form1Test::keyFailureIsShownAndChangesNothing() {
  Harness h;
  h.clipboardFailure = "The clipboard can't be opened.";
  QTest::keyClick(h.txTo(), Qt::Key_C);
  QCOMPARE(h.messages, QStringList{QStringLiteral("The clipboard can't be opened.")});
  QCOMPARE(h.txTo()->text(), QStringLiteral("100000000c"));
  QCOMPARE(h.Command1()->text(), QStringLiteral("Test"));
  QVERIFY(h.Command1()->isEnabled());
  QVERIFY(!h.form->State().StopRequested);
  QCOMPARE(h.endCalls, 0);
}

void Form1Test::savingToggleBeforeTheStart() {
  Harness h;
  h.ckPrint()->setToolTip(QStringLiteral("/some/earlier/PSQP-1.txt"));
  h.ClickPrint();
  QVERIFY(!h.ckPrint()->isChecked());
  QVERIFY(!h.form->State().SaveToFile);
  QCOMPARE(h.ckPrint()->toolTip(), QString());
  h.ClickPrint();
  QVERIFY(h.ckPrint()->isChecked());
  QVERIFY(h.form->State().SaveToFile);
  h.ClickPrint();
  h.txTo()->setText(QStringLiteral("100"));
  h.Click();
  QCOMPARE(h.Lines(), kHundred);
  QVERIFY(!QFile::exists(h.FilePath()));
  QCOMPARE(h.ckPrint()->toolTip(), QString());
}

// Rows for the tests that run with saving on and off.
void SavingOnAndOff() {
  QTest::addColumn<bool>("saving");
  QTest::newRow("saving on") << true;
  QTest::newRow("saving off") << false;
}

void Form1Test::savingToggleIsUndoneAfterAStart_data() {
  SavingOnAndOff();
}

void Form1Test::savingToggleIsUndoneAfterAStart() {
  QFETCH(bool, saving);
  Harness h;
  if (!saving) h.ClickPrint();
  h.txTo()->setText(QStringLiteral("100"));
  h.Click();
  for (int i = 0; i < 2; ++i) {
    h.ClickPrint();
    QCOMPARE(h.ckPrint()->isChecked(), saving);
    QCOMPARE(h.form->State().SaveToFile, saving);
  }
}

void Form1Test::enterPressesCommand1_data() {
  QTest::addColumn<QString>("focus");
  QTest::addColumn<int>("key");
  QTest::newRow("txFrom, Return") << "txFrom" << int(Qt::Key_Return);
  QTest::newRow("txTo, Enter") << "txTo" << int(Qt::Key_Enter);
  QTest::newRow("List1") << "List1" << int(Qt::Key_Return);
  QTest::newRow("ckPrint") << "ckPrint" << int(Qt::Key_Return);
  QTest::newRow("Command1") << "Command1" << int(Qt::Key_Return);
  QTest::newRow("txCurrent") << "txCurrent" << int(Qt::Key_Return);
}

void Form1Test::enterPressesCommand1() {
  QFETCH(QString, focus);
  QFETCH(int, key);
  Harness h;
  h.txTo()->setText(QStringLiteral("100"));
  auto* widget = h.form->findChild<QWidget*>(focus);
  widget->setFocus();
  QTest::keyClick(widget, Qt::Key(key));
  h.AwaitPass();
  QCOMPARE(h.Lines(), kHundred);  // one pass, not two
  QCOMPARE(h.Command1()->text(), QStringLiteral("Pause"));
}

void Form1Test::lastBelowFirstDoesNothing() {
  Harness h;
  h.txTo()->setText(QStringLiteral("100"));
  h.txFrom()->setText(QStringLiteral("50"));
  h.txTo()->setText(QStringLiteral("49"));
  h.Click();
  QCOMPARE(h.Command1()->text(), QStringLiteral("Test"));
  QVERIFY(h.txFrom()->isEnabled());
  QCOMPARE(h.List1()->count(), 0);
  QVERIFY(h.messages.isEmpty());
  QVERIFY(!QFile::exists(h.FilePath(QStringLiteral("50"))));
}

void Form1Test::pauseAndResumeInOneYieldDoNotNest_data() {
  SavingOnAndOff();
}

void Form1Test::pauseAndResumeInOneYieldDoNotNest() {
  QFETCH(bool, saving);
  Harness h;
  if (!saving) h.ClickPrint();
  h.LongRange();
  h.HoldMidway();
  h.During([&] {
    if (!h.HeldWith(20)) return false;
    h.Command1()->click();  // Pause
    h.Command1()->click();  // Resume, within the same yield: refused
    return true;
  });
  h.Click();
  QCOMPARE(h.Command1()->text(), QStringLiteral("Resume"));
  QVERIFY(!h.form->State().PassRunning);
  QVERIFY(h.messages.isEmpty());  // ignored, not refused by the scan
  const double resumeAt = velk::AsDouble(h.form->State().ResumeAt);
  QVERIFY(resumeAt > 0 && resumeAt < 1e9);
  QVERIFY(h.List1()->count() < 31622);  // the pass did stop early
  // A resume afterwards runs normally to the end.
  h.Click();
  QCOMPARE(h.Command1()->text(), QStringLiteral("Pause"));
  QCOMPARE(h.Lines(), OracleLines("1", kLongTo));
  if (saving) QCOMPARE(ReadAll(h.FilePath()), WithCrLf(h.Lines()));
}

void Form1Test::refusedStartIsReportedAndUndone_data() {
  QTest::addColumn<QString>("from");
  QTest::addColumn<QString>("to");
  QTest::addColumn<bool>("missingFolder");
  QTest::newRow("end at 2^53") << "9007199254740000"
                               << "9007199254740992" << false;
  QTest::newRow("end beyond the double range") << "1"
                                               << "1e400" << false;
  QTest::newRow("end at 1e20") << "1"
                               << "1e20" << false;
  QTest::newRow("name leaves the folder") << "1/../../x"
                                          << "100" << false;
  QTest::newRow("folder can't be written") << "1"
                                           << "100" << true;
}

void Form1Test::refusedStartIsReportedAndUndone() {
  QFETCH(QString, from);
  QFETCH(QString, to);
  QFETCH(bool, missingFolder);
  velk::testing::TempFolder parent;
  Harness h(false, missingFolder
                       ? QString::fromStdString(parent.Path()) + QStringLiteral("/missing")
                       : QString());
  h.txTo()->setText(to);
  h.txFrom()->setText(from);
  h.txTo()->setText(to);
  h.Click();
  QCOMPARE(h.messages.size(), 1);
  QVERIFY(!h.messages.front().isEmpty());
  QCOMPARE(h.txCurrent()->toPlainText(), QString());  // nothing ran, nothing shown
  QCOMPARE(h.Command1()->text(), QStringLiteral("Test"));
  QVERIFY(h.Command1()->isEnabled());
  QVERIFY(h.txFrom()->isEnabled());
  QVERIFY(h.txTo()->isEnabled());
  QCOMPARE(h.List1()->count(), 0);
  QVERIFY(!h.form->State().PassRunning);
}

void Form1Test::saveToFileNamesWhatTheStartDoes_data() {
  // The tooltip and the menu before the start name the file the start then
  // makes, or give the refusal the start then gives: one rule for both.
  QTest::addColumn<QString>("from");
  QTest::addColumn<QString>("file");  // empty: the start refuses
  QTest::newRow("1") << "1"
                     << "PSQP-1.txt";
  QTest::newRow("dots make a plain name") << ".."
                                          << "PSQP-...txt";
  QTest::newRow("a slash") << "a/b" << QString();
  QTest::newRow("a name over NAME_MAX") << QString(300, QLatin1Char('x')) << QString();
}

void Form1Test::saveToFileNamesWhatTheStartDoes() {
  QFETCH(QString, from);
  QFETCH(QString, file);
  Harness h;
  h.txTo()->setText(QStringLiteral("100"));
  h.txFrom()->setText(from);
  h.txTo()->setText(QStringLiteral("100"));
  const QString tip = h.ckPrint()->toolTip();
  auto* menu = h.form->findChild<QMenu*>(QStringLiteral("ListMenu"));
  QVERIFY(menu != nullptr);
  emit menu->aboutToShow();
  const QString entry = MenuAction(h, "ResultsPathAction")->text();
  h.Click();
  if (file.isEmpty()) {
    QCOMPARE(h.messages.size(), 1);
    QCOMPARE(tip, h.messages.front());
    QCOMPARE(entry, h.messages.front());
    QVERIFY2(!tip.contains(QStringLiteral("PSQP-")), qPrintable(tip));
    QCOMPARE(h.Command1()->text(), QStringLiteral("Test"));
  } else {
    QVERIFY2(h.messages.isEmpty(), qPrintable(h.messages.join('\n')));
    const QString path = QString::fromStdString(h.dir.File(file.toStdString()));
    QVERIFY2(tip.startsWith(QStringLiteral("Saves the report lines to ") + path + '\n'),
             qPrintable(tip));
    QCOMPARE(entry, QStringLiteral("Will save to ") + path);
    QCOMPARE(ReadAll(path), WithCrLf(kHundred));
  }
}

void Form1Test::failedWriteIsReportedAsAPause() {
  // A results file that may not grow beyond a few lines.
  Harness h;
  h.txTo()->setText(QStringLiteral("10000"));
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 100;
  setrlimit(RLIMIT_FSIZE, &small);
  h.Click();
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);

  QCOMPARE(h.messages.size(), 1);
  QCOMPARE(h.Command1()->text(), QStringLiteral("Resume"));
  QVERIFY(h.Command1()->isEnabled());
  // Only whole lines are in the file, and the list holds no line more.
  const QString written = ReadAll(h.FilePath());
  QVERIFY(written.size() <= 100);
  QCOMPARE(written, WithCrLf(h.Lines()));
  QVERIFY(h.List1()->count() > 0);

  // With room again, a resume goes on and the lines come out complete.
  h.Click();
  QCOMPARE(h.Lines(), OracleLines("1", "10000"));
  QCOMPARE(ReadAll(h.FilePath()), WithCrLf(h.Lines()));
  // The history (chart, CSV export) holds each line once, also those of the
  // batch the scan took back and stepped again.
  QCOMPARE(h.form->History().Appended(), std::uint64_t(h.List1()->count()));
  for (int i = 0; i < h.List1()->count(); ++i) {
    QCOMPARE(QString::fromStdString(velk::ReportHistory::LineText(
                 h.form->History().Points()[static_cast<std::size_t>(i)])),
             h.List1()->item(i)->text());
  }
  // So does its summary, and its count of numbers runs over both passes.
  velk::RunSummary recount;
  for (const QString& line : h.Lines()) recount.AddLine(line.toStdString());
  const velk::RunSummary& summary = h.form->History().Summary();
  QVERIFY(summary.Figures() == recount.Figures());
  QCOMPARE(summary.Progress().numbers, 10000.0);
  QVERIFY(summary.Progress().seconds > 0);
}

void Form1Test::passRunsOnAThreadOfItsOwn() {
  // While the pass is held on its thread, the window goes on handling its
  // events: the C key copies what it shows, and a pause stops the pass at
  // its next number.
  std::atomic<bool> onItsOwnThread{true};
  const std::thread::id window = std::this_thread::get_id();
  velk::testing::PassGate* gate = nullptr;
  Harness h(false, QString(), [&](Form1::Seams& seams) {
    auto held = seams.passReport;
    seams.passReport = [&, held](double counter, const velk::PassControl& control,
                                 const std::function<void()>& handOver) {
      if (std::this_thread::get_id() == window) onItsOwnThread = false;
      held(counter, control, handOver);
    };
  });
  gate = &h.gate;
  h.LongRange();
  h.HoldMidway();
  QTest::mouseClick(h.Command1(), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(h.HeldWith(1000), 600000);
  QVERIFY(h.form->PassRunning());
  QTest::keyClick(h.form.get(), Qt::Key_C);
  QCOMPARE(h.clipboardText, WithCrLf(h.Lines()));
  h.Click();  // pause, and the pass to its stop
  QVERIFY(gate != nullptr && !gate->Held());
  QVERIFY(onItsOwnThread);
  QCOMPARE(h.Command1()->text(), QStringLiteral("Resume"));
  QCOMPARE(ReadAll(h.FilePath()), WithCrLf(h.Lines()));
  QCOMPARE(h.Lines(), OracleLines("1", kLongTo).mid(0, h.List1()->count()));
}

void Form1Test::windowGoneMidRunLeavesWholeLines() {
  // A window destroyed (not closed) while its pass runs: the pass stops at
  // its next number and the file keeps whole lines, the first of the run.
  Harness h;
  h.LongRange();
  h.HoldMidway();
  QTest::mouseClick(h.Command1(), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(h.gate.Held(), 600000);
  h.form.reset();
  QVERIFY(!h.gate.Held());  // the pass saw the stop and ended with the window
  const QString written = ReadAll(h.FilePath());
  QVERIFY(written.endsWith(QStringLiteral("\r\n")));
  const QStringList lines = written.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  QVERIFY(lines.size() >= 1000);  // all it made before the hold at 10^6
  QCOMPARE(lines, OracleLines("1", kLongTo).mid(0, lines.size()));
}

void Form1Test::relayBehindTheWindowKeepsEveryLineInOrder() {
  // A pass that hands over many batches while the window takes none: the
  // window then takes them as one, every line in order, the start first
  // and the end last, and the reports where they came.
  QObject window;
  std::vector<std::string> events;
  std::vector<std::string> lines;
  std::vector<double> squares;
  std::vector<std::size_t> reports;
  velk::PassRelay::Receivers receivers;
  receivers.started = [&](const velk::PassStarted&) { events.push_back("started"); };
  receivers.batch = [&](velk::PassRelay::Batch batch) {
    events.push_back("batch");
    for (const std::size_t at : batch.reports) reports.push_back(lines.size() + at);
    for (const velk::PassRelay::Line& line : batch.lines) {
      lines.push_back(line.text);
      squares.push_back(line.figures.PerfectSquare);
    }
  };
  receivers.ended = [&](const velk::PassResult&) { events.push_back("ended"); };
  // Every report hands its batch over at once.
  receivers.atReport = [](double, const std::function<void()>& handOver) { handOver(); };
  velk::PassRelay relay(&window, std::move(receivers), 1);
  std::thread pass([&relay] {
    relay.Started(velk::PassStarted{});
    for (int i = 0; i < 50; ++i) {
      const std::string texts[] = {"line " + std::to_string(2 * i),
                                   "line " + std::to_string(2 * i + 1)};
      velk::PassLine batch[] = {{texts[0], {}}, {texts[1], {}}};
      batch[0].figures.PerfectSquare = 2 * i;
      batch[1].figures.PerfectSquare = 2 * i + 1;
      relay.Lines(batch);
      relay.Progress(velk::PassProgress{double(i), "tail", 0, true});
    }
    relay.Ended(velk::PassResult{}, nullptr);
  });
  pass.join();
  QCoreApplication::sendPostedEvents(&window, QEvent::MetaCall);
  QCOMPARE(events, (std::vector<std::string>{"started", "batch", "ended"}));
  QCOMPARE(lines.size(), std::size_t{100});
  for (std::size_t i = 0; i < lines.size(); ++i) {
    QCOMPARE(lines[i], "line " + std::to_string(i));
    QCOMPARE(squares[i], double(i));  // each line with its own figures
  }
  std::vector<std::size_t> expected;
  for (std::size_t i = 1; i <= 50; ++i) expected.push_back(2 * i);
  QCOMPARE(reports, expected);
}

void Form1Test::closeDuringAPassKeepsEveryLine() {
  Harness h;
  h.LongRange();
  h.HoldMidway();
  h.During([&] { return h.HeldWith(40) && (h.form->close(), true); });
  h.Click();
  QCOMPARE(h.endCalls, 1);
  QVERIFY(!h.form->State().FileNo.IsOpen());
  QVERIFY(h.List1()->count() >= 40);
  QCOMPARE(ReadAll(h.FilePath()), WithCrLf(h.Lines()));
  QVERIFY(h.messages.isEmpty());
}

void Form1Test::closeDuringAPassInARealProcess() {
  velk::testing::TempFolder dir;
  const QString dump = QString::fromStdString(dir.Path()) + QStringLiteral("/list.txt");
  QProcess probe;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  probe.setProcessEnvironment(env);
  probe.start(QStringLiteral(VELK_WINDOW_PROBE),
              {QStringLiteral("close"), QString::fromStdString(dir.Path()), dump});
  QVERIFY(probe.waitForFinished(60000));
  QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
  QCOMPARE(probe.exitCode(), 0);
  const QString listed = ReadAll(dump);
  QVERIFY(listed.count(QStringLiteral("\r\n")) > 10);
  QCOMPARE(ReadAll(QString::fromStdString(dir.Path()) + QStringLiteral("/PSQP-1.txt")), listed);
}

void Form1Test::dragCarriesTheSelectedLines() {
  Harness h;
  for (const char* line : {"a", "b", "c", "d"}) h.form->AppendLine(line);
  auto* list = static_cast<velk::ReportList*>(h.List1());
  list->item(2)->setSelected(true);
  list->item(0)->setSelected(true);
  QCOMPARE(list->SelectedText(), QStringLiteral("a\r\nc"));
  std::unique_ptr<QMimeData> data(
      list->model()->mimeData(list->selectionModel()->selectedIndexes()));
  QCOMPARE(data->text(), QStringLiteral("a\r\nc"));
}

void Form1Test::longRunListMatchesTheScan() {
  // A run long enough for the yield to tune itself; the user's selection
  // change during the run does not stop the newest line being selected.
  Harness h;
  bool changed = false;
  h.LongRange();
  h.HoldMidway();
  h.During([&] {
    if (!h.HeldWith(100)) return false;
    h.List1()->clearSelection();
    h.List1()->item(3)->setSelected(true);
    changed = true;
    h.gate.Release();
    return true;
  });
  h.Click();
  const QStringList expected = OracleLines("1", kLongTo);
  QCOMPARE(h.Lines(), expected);
  QCOMPARE(ReadAll(h.FilePath()), WithCrLf(expected));
  QVERIFY(changed);
  const QList<QListWidgetItem*> selected = h.List1()->selectedItems();
  QVERIFY(selected.contains(h.List1()->item(h.List1()->count() - 1)));
  QVERIFY(!selected.contains(h.List1()->item(h.List1()->count() - 2)));
}

void Form1Test::bufferedListAgreesWithThePlainList() {
  // During a pass the window holds back lines and selection changes until it
  // paints; what the scan sees (count, positions) and what the list shows
  // after the paint must be what a plain list would hold.
  for (unsigned seed = 1; seed <= 20; ++seed) {
    Harness h;
    velk::testing::ListSink plain;
    std::mt19937 random(seed);
    h.form->State().PassRunning = true;  // the window buffers as inside a pass
    for (int op = 0; op < 300; ++op) {
      const int count = plain.ListCount();
      const unsigned kind = random() % 10;
      if (kind < 4 || count == 0) {
        const std::string line = "line " + std::to_string(op);
        plain.AppendLine(line);
        h.form->AppendLine(line);
      } else if (kind < 5) {
        const int at = static_cast<int>(random() % static_cast<unsigned>(count));
        plain.RemoveLine(at);
        h.form->RemoveLine(at);
      } else if (kind < 9) {
        const int at = static_cast<int>(random() % static_cast<unsigned>(count));
        const bool selected = random() % 2 == 0;
        plain.SetLineSelected(at, selected);
        h.form->SetLineSelected(at, selected);
      } else {
        QTest::keyClick(h.form.get(), Qt::Key_C);  // the copy shows the whole list
      }
      QCOMPARE(h.form->ListCount(), plain.ListCount());
    }
    QTest::keyClick(h.form.get(), Qt::Key_C);
    QStringList expected;
    for (const std::string& line : plain.Lines()) expected << QString::fromStdString(line);
    QCOMPARE(h.Lines(), expected);
    QCOMPARE(h.clipboardText, WithCrLf(expected));
    std::vector<int> selected;
    for (int i = 0; i < h.List1()->count(); ++i) {
      if (h.List1()->item(i)->isSelected()) selected.push_back(i);
    }
    QVERIFY2(selected == plain.SelectedPositions(), qPrintable(QString::number(seed)));
    h.form->State().PassRunning = false;
  }
}

namespace {

// A Form1 that takes the pass's batches from the test.
class BatchedForm : public Form1 {
 public:
  using Form1::AddReportLines;
  using Form1::Form1;
};

}  // namespace

void Form1Test::batchesAcrossTheCutKeepTheLinesOfOneAtATime() {
  // Batches as long as the relay's pace makes them on a fast machine, one
  // crossing the list cut twice or at its very line: List1, its selection
  // and the history must end as the lines taken one at a time leave them.
  struct Batch {
    int lines;
    std::vector<std::size_t> reports;  // after how many of its lines
  };
  struct Case {
    const char* name;
    std::vector<Batch> batches;
  };
  const Case cases[] = {
      {"one batch, two cuts", {{33500, {0, 31500, 32001, 32500, 33001, 33500}}}},
      {"one batch, two cuts, the report at the second", {{33001, {0, 33001}}}},
      {"one batch, two cuts, no report after them", {{33200, {100}}, {5, {5}}}},
      {"a cut at a batch's last line, the report alone", {{32001, {}}, {0, {0}}}},
      {"cuts in consecutive batches", {{31990, {31990}}, {1500, {3, 1500}}, {1200, {600}}}},
  };
  for (const Case& c : cases) {
    velk::testing::TempFolder dir;
    Form1::Seams seams;
    QString copied;
    seams.clipboard = [&](const QString& text) { copied = text; };
    BatchedForm form(dir.Path(), seams);
    form.show();
    velk::testing::ListSink plain;
    form.State().PassRunning = true;  // the window holds back as inside a pass
    int made = 0;
    for (const Batch& batch : c.batches) {
      std::vector<velk::PassRelay::Line> lines;
      std::vector<std::string> texts;
      for (int i = 0; i < batch.lines; ++i, ++made) {
        velk::PassRelay::Line line{"line " + std::to_string(made), {}};
        line.figures.PerfectSquare = made;
        texts.push_back(line.text);
        lines.push_back(std::move(line));
      }
      form.AddReportLines(lines, batch.reports);
      std::size_t taken = 0;
      for (const std::size_t at : batch.reports) {
        std::vector<velk::PassLine> chunk;
        for (; taken < at; ++taken) chunk.push_back({texts[taken], lines[taken].figures});
        plain.Lines(chunk);
        plain.Progress(velk::PassProgress{double(made), "tail", 0, true});
      }
      std::vector<velk::PassLine> rest;
      for (; taken < texts.size(); ++taken) rest.push_back({texts[taken], lines[taken].figures});
      plain.Lines(rest);
      // The copy puts what is held back into the list, as a batch's paint.
      QTest::keyClick(&form, Qt::Key_C);
    }
    form.State().PassRunning = false;
    auto* list = form.findChild<QListWidget*>(QStringLiteral("List1"));
    QVERIFY(list != nullptr);
    QStringList expected;
    for (const std::string& line : plain.Lines()) expected << QString::fromStdString(line);
    QStringList shown;
    std::vector<int> selected;
    for (int i = 0; i < list->count(); ++i) {
      shown << list->item(i)->text();
      if (list->item(i)->isSelected()) selected.push_back(i);
    }
    QVERIFY2(shown == expected, c.name);
    QVERIFY2(copied == WithCrLf(expected), c.name);
    QVERIFY2(selected == plain.SelectedPositions(), c.name);
    // The history keeps every line, also those the cut took from List1.
    const std::vector<velk::ReportDoubles>& points = form.History().Points();
    QVERIFY2(points.size() == static_cast<std::size_t>(made), c.name);
    for (int i = 0; i < made; ++i) QVERIFY2(points[i].PerfectSquare == i, c.name);
  }
}

void Form1Test::listIsCutPast32000Lines() {
  // 32093 squares up to 1030000000: one cut of the 1000 newest at 32001.
  Harness h;
  h.ClickPrint();
  h.txTo()->setText(QStringLiteral("1030000000"));
  h.Click();
  const QStringList expected = OracleLines("1", "1030000000");
  QCOMPARE(expected.size(), 31093);
  QCOMPARE(h.Lines(), expected);
  QCOMPARE(h.List1()->selectedItems().size(), 1);
  QCOMPARE(h.List1()->selectedItems().front()->text(), expected.back());
}

void Form1Test::clicksAfterTheEndPauseThenRunAgain() {
  Harness h;
  h.txTo()->setText(QStringLiteral("100"));
  h.Click();
  QCOMPARE(h.Command1()->text(), QStringLiteral("Pause"));
  h.Click();  // Finished: as a pause, nothing is running
  QCOMPARE(h.Command1()->text(), QStringLiteral("Resume"));
  QVERIFY(h.form->State().StopRequested);
  QCOMPARE(h.List1()->count(), 10);
  h.Click();  // a pass again, after the list it left
  QCOMPARE(h.Command1()->text(), QStringLiteral("Pause"));
  QVERIFY(h.messages.isEmpty());
  QVERIFY(h.List1()->count() > 10);
  QCOMPARE(h.Lines().mid(0, 10), kHundred);
  // The finished file is left as it is: the new pass goes to the list only.
  QCOMPARE(ReadAll(h.FilePath()), WithCrLf(kHundred));
}

void Form1Test::equalEndsStartAPass() {
  // Only a last number below the first is refused: 4 to 4 starts a pass,
  // which steps nothing (the even start becomes 5) and leaves an empty file.
  Harness h;
  h.txFrom()->setText(QStringLiteral("4"));
  h.txTo()->setText(QStringLiteral("4"));
  h.Click();
  QCOMPARE(h.Command1()->text(), QStringLiteral("Pause"));
  QVERIFY(!h.txFrom()->isEnabled());
  QVERIFY(h.messages.isEmpty());
  QCOMPARE(h.List1()->count(), 0);
  QCOMPARE(ReadAll(h.FilePath(QStringLiteral("4"))), QString());
  QVERIFY(!h.form->State().FileNo.IsOpen());
}

namespace {

// The rows of an image that hold a pixel other than the background's,
// grouped into bands of adjacent rows: one band per line of text.
QList<QPair<int, int>> InkBands(const QImage& image, QRgb background) {
  QList<QPair<int, int>> bands;
  for (int y = 0; y < image.height(); ++y) {
    bool ink = false;
    for (int x = 0; x < image.width() && !ink; ++x) ink = image.pixel(x, y) != background;
    if (!ink) continue;
    if (!bands.isEmpty() && bands.back().second == y - 1) {
      bands.back().second = y;
    } else {
      bands.append({y, y});
    }
  }
  return bands;
}

// The pixels a line needs in List1: its advance in the list's font and the
// item's margins on both sides.
int LineWidth(const QListWidget* list, const QString& line) {
  const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
  return list->fontMetrics().horizontalAdvance(line) + 2 * margin;
}

const QString kTenDigitLine =
    QStringLiteral("9999800001 , 199997 , 8573 , 4.29 , 8308 , 4.15 , 265");
const QString kTwelveDigitLine =
    QStringLiteral("999998000001 , 1999997 , 72569 , 3.63 , 69762 , 3.49 , 2807");
// The last line below 2^53, as a run from its square before reports it.
const QString kSixteenDigitLine =
    QStringLiteral("9007199136250225 , 189812529 , 5167970 , 2.72 , 5026178 , 2.65 , 141792");

}  // namespace

void Form1Test::endOfTheDefaultRunIsReadable() {
  Harness h;
  h.Click();
  QCoreApplication::processEvents();
  QListWidget* list = h.List1();
  QCOMPARE(list->count(), 10000);
  QVERIFY(list->verticalScrollBar()->isVisible());
  // Every column of every line, the longest included, without scrolling.
  int longest = 0;
  for (const QString& line : h.Lines()) longest = std::max(longest, LineWidth(list, line));
  QVERIFY2(longest <= list->viewport()->width(),
           qPrintable(QStringLiteral("%1 > %2").arg(longest).arg(list->viewport()->width())));
  QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
  // Lines with 10- and 12-digit squares as well.
  QVERIFY(LineWidth(list, kTenDigitLine) <= list->viewport()->width());
  QVERIFY(LineWidth(list, kTwelveDigitLine) <= list->viewport()->width());

  // txCurrent: the number under test and the last interval, on two whole
  // lines inside the box, no glyph cut by its edges.
  QTextEdit* current = h.txCurrent();
  QCOMPARE(current->toPlainText(), QStringLiteral(" 100000000   99960004 - 99980001: 19997"));
  const QImage image = current->grab().toImage();
  const QRgb background = current->palette().color(QPalette::Base).rgb();
  const QList<QPair<int, int>> bands = InkBands(image, background);
  QCOMPARE(bands.size(), qsizetype(2));
  QVERIFY2(bands.front().first > 0, "the first line touches the top edge");
  QVERIFY2(bands.back().second < image.height() - 1, "the second line touches the bottom edge");
}

void Form1Test::widerLinesGetTheScrollBar() {
  Harness h;
  QListWidget* list = h.List1();
  for (int i = 0; i < 100; ++i) h.form->AppendLine(kHundred[i % 10].toStdString());
  h.form->AppendLine(kTenDigitLine.toStdString());
  h.form->AppendLine(kTwelveDigitLine.toStdString());
  QCoreApplication::processEvents();
  QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
  // A line wider than the list: the bar reaches its end; the line is not
  // shortened.
  h.form->AppendLine(kSixteenDigitLine.toStdString());
  h.form->AppendLine(kHundred[0].toStdString());  // the newest line is not the widest
  QCoreApplication::processEvents();
  QVERIFY(list->horizontalScrollBar()->isVisible());
  QVERIFY(list->horizontalScrollBar()->maximum() >=
          LineWidth(list, kSixteenDigitLine) - list->viewport()->width());
  QCOMPARE(list->item(102)->text(), kSixteenDigitLine);
  // Gone again with the wide line.
  h.form->RemoveLine(102);
  QCoreApplication::processEvents();
  QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
}

void Form1Test::captionsFitTheirRectangles() {
  Harness h;
  auto* label = h.Get<QLabel>("Label1");
  // Whole lines: the wrapped caption's height fits the label's.
  QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
           qPrintable(QStringLiteral("%1 > %2")
                          .arg(label->heightForWidth(label->width()))
                          .arg(label->height())));
  const QRectF used =
      QFontMetricsF(label->font())
          .boundingRect(QRectF(0, 0, label->width(), 1000), Qt::TextWordWrap, label->text());
  QVERIFY(used.height() <= label->height());
  QVERIFY(h.ckPrint()->sizeHint().width() <= h.ckPrint()->width());
  QVERIFY(h.ckPrint()->fontMetrics().height() <= h.ckPrint()->height());
}

namespace {

// Counts the presses of the C key that reach a control.
class KeyCounter : public QObject {
 public:
  int presses = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_C) {
      ++presses;
    }
    return false;
  }
};

}  // namespace

void Form1Test::ctrlCCopiesTheWholeListAfterTheControl_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<int>("modifiers");
  QTest::newRow("Ctrl+C in List1") << "List1" << int(Qt::ControlModifier);
  QTest::newRow("Ctrl+Shift+C in List1") << "List1" << int(Qt::ControlModifier | Qt::ShiftModifier);
  QTest::newRow("Ctrl+C in txFrom, text selected") << "txFrom" << int(Qt::ControlModifier);
  QTest::newRow("Ctrl+C in txCurrent, text selected") << "txCurrent" << int(Qt::ControlModifier);
  QTest::newRow("Ctrl+C on Command1") << "Command1" << int(Qt::ControlModifier);
}

void Form1Test::ctrlCCopiesTheWholeListAfterTheControl() {
  QFETCH(QString, control);
  QFETCH(int, modifiers);
  Harness h(/*realClipboard=*/true);
  for (const QString& line : kHundred) h.form->AppendLine(line.toStdString());
  h.txCurrent()->setPlainText(QStringLiteral(" 101   81 - 100: 19"));
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(QStringLiteral("left over"));
  auto* widget = h.form->findChild<QWidget*>(control);
  widget->setFocus();
  // Something of the control's own to copy: the current line, a selection.
  h.List1()->setCurrentRow(3);
  if (auto* box = qobject_cast<QLineEdit*>(widget)) box->selectAll();
  if (auto* box = qobject_cast<QTextEdit*>(widget)) box->selectAll();
  KeyCounter counter;
  widget->installEventFilter(&counter);
  QTest::keyClick(widget, Qt::Key_C, Qt::KeyboardModifiers(modifiers));
  widget->removeEventFilter(&counter);
  QCOMPARE(counter.presses, 1);  // the key reached the control, once
  QCOMPARE(clipboard->text(), WithCrLf(kHundred));
  QVERIFY(h.messages.isEmpty());
}

void Form1Test::longTextsInMessagesAreShortened() {
  // A refused start that quotes a long text: the message box stays narrow
  // and says, once, how many characters the text had; an emoji (two UTF-16
  // units) counts as one and is never cut in half.
  const QString emoji = QString::fromUtf8("\U0001F600");
  struct Case {
    const char* name;
    QString to;
    const char* length;
    QString kept;
  };
  const QString digits(400, QLatin1Char('9'));
  for (const Case& c : {Case{"digits", digits, "(400 characters)", digits.left(20)},
                        Case{"emoji", QStringLiteral("1e400") + emoji.repeated(300),
                             "(305 characters)", QStringLiteral("1e400") + emoji.repeated(20)}}) {
    Harness h;
    h.txTo()->setText(c.to);
    h.Click();
    QCOMPARE(h.messages.size(), 1);
    const QString message = h.messages.front();
    QVERIFY2(message.contains(QString::fromLatin1(c.length)), qPrintable(message));
    QCOMPARE(message.count(QStringLiteral(" characters)")), qsizetype(1));
    QVERIFY2(message.contains(c.kept), qPrintable(message));
    QCOMPARE(QString::fromUtf8(message.toUtf8()), message);  // no half of a pair
    for (const QString& word : message.split(QRegularExpression(QStringLiteral("\\s+")))) {
      QVERIFY2(word.toUcs4().size() <= 60, c.name);
    }
  }
}

void Form1Test::firstFocusAndTabOrder() {
  Harness h;
  h.form->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(h.form.get()));
  QCOMPARE(QApplication::focusWidget(), h.txFrom());
  const QStringList order = {"txTo", "Command1", "ckPrint", "List1", "txFrom"};
  for (const QString& name : order) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != nullptr);
    QCOMPARE(QApplication::focusWidget()->objectName(), name);
  }
}

void Form1Test::focusIsVisible_data() {
  QTest::addColumn<QString>("control");
  QTest::newRow("Command1") << "Command1";
  QTest::newRow("List1, empty") << "List1";
}

void Form1Test::focusIsVisible() {
  QFETCH(QString, control);
  Harness h;
  h.form->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(h.form.get()));
  auto* widget = h.form->findChild<QWidget*>(control);
  widget->setFocus(Qt::OtherFocusReason);  // not by Tab: the mark must not depend on it
  QVERIFY(widget->hasFocus());
  const QImage focused = widget->grab().toImage();
  h.txTo()->setFocus(Qt::OtherFocusReason);
  QVERIFY(!widget->hasFocus());
  const QImage unfocused = widget->grab().toImage();
  QVERIFY(focused != unfocused);
}

void Form1Test::firstFittingFontSkipsMissingFaces() {
  QFont base;
  base.setPointSizeF(8.25);
  const QStringList faces = {"No Such Face VELK", "Liberation Sans", "Liberation Sans Narrow",
                             "Another Missing Face"};
  auto family = [](const QFont& font) { return QFontInfo(font).family(); };
  // The first installed face that fits; a missing one is never taken, even
  // though the face the database would hand out instead might fit.
  QCOMPARE(family(velk::FirstFittingFont(base, faces, [](const QFontMetricsF&) { return true; })),
           QStringLiteral("Liberation Sans"));
  const qreal wide =
      QFontMetricsF(velk::FirstFittingFont(base, {"Liberation Sans"}, [](const QFontMetricsF&) {
        return true;
      })).horizontalAdvance(QStringLiteral("Press Esc. to Stop"));
  QCOMPARE(family(velk::FirstFittingFont(base, faces,
                                         [&](const QFontMetricsF& metrics) {
                                           return metrics.horizontalAdvance(
                                                      QStringLiteral("Press Esc. to Stop")) < wide;
                                         })),
           QStringLiteral("Liberation Sans Narrow"));
  // None fits: the last installed face, at the size asked for.
  const QFont none =
      velk::FirstFittingFont(base, faces, [](const QFontMetricsF&) { return false; });
  QCOMPARE(family(none), QStringLiteral("Liberation Sans Narrow"));
  QCOMPARE(none.pointSizeF(), 8.25);
}

void Form1Test::copyKeyOnAParentAfterOneOnItsChild() {
  // Two presses of C, the first to txFrom, the second to the window itself
  // (its parent), in event objects that may share an address: the second is
  // a key of its own, not the first one travelling up, and copies again.
  Harness h;
  h.form->AppendLine("1 , 1 , 0 , . , 0 , . , 0");
  QWidget* receivers[] = {h.txFrom(), h.form.get()};
  for (int press = 0; press < 2; ++press) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
    key.setTimestamp(1000 + static_cast<quint64>(press));
    QApplication::sendEvent(receivers[press], &key);
  }
  QCOMPARE(h.clipboardCalls, 2);
}

void Form1Test::earlierFileIsKeptAsANumberedBackup() {
  // Two earlier runs' files: both live on, numbered, and the tooltip says
  // where the lines go and where the earlier file went.
  Harness h;
  {
    QFile earlier(h.FilePath());
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier lines\r\n");
  }
  QVERIFY(QFile::copy(h.FilePath(), h.FilePath() + QStringLiteral(".~1~")));
  QVERIFY(h.ckPrint()->toolTip().contains(h.FilePath()));
  QVERIFY(h.ckPrint()->toolTip().contains(QStringLiteral("numbered backup")));
  h.txTo()->setText(QStringLiteral("100"));
  h.Click();
  QCOMPARE(ReadAll(h.FilePath()), WithCrLf(kHundred));
  QCOMPARE(ReadAll(h.FilePath() + QStringLiteral(".~2~")), QStringLiteral("earlier lines\r\n"));
  QCOMPARE(ReadAll(h.FilePath() + QStringLiteral(".~1~")), QStringLiteral("earlier lines\r\n"));
  QCOMPARE(h.ckPrint()->toolTip(),
           h.FilePath() + QStringLiteral("\nThe earlier file of that name is kept as ") +
               h.FilePath() + QStringLiteral(".~2~"));
  QVERIFY(h.messages.isEmpty());
}

void Form1Test::resultsPlace_data() {
  // "own": a folder of the test's, which the user owns and may write.
  QTest::addColumn<QString>("program");
  QTest::addColumn<bool>("perUser");
  QTest::newRow("build tree") << "own" << false;
  QTest::newRow("/usr/bin") << "/usr/bin" << true;
  QTest::newRow("/usr/local/bin") << "/usr/local/bin" << true;
  QTest::newRow("/opt/velk/bin") << "/opt/velk/bin" << true;
  QTest::newRow("missing folder") << "/nonexistent/velk" << true;
}

void Form1Test::resultsPlace() {
  QFETCH(QString, program);
  QFETCH(bool, perUser);
  velk::testing::TempFolder own;
  if (program == QStringLiteral("own")) program = QString::fromStdString(own.Path());
  const velk::ResultsPlace place =
      velk::ChooseResultsPlace(program, QStringLiteral("/home/u/VELK"));
  QCOMPARE(place.perUser, perUser);
  QCOMPARE(place.folder, perUser ? QStringLiteral("/home/u/VELK") : program);
  QVERIFY(!velk::InSystemPrefix(QStringLiteral("/usrlocal/bin")));
}

void Form1Test::installedWindowSavesInTheUsersFolder() {
  // A program folder the user may not write (and, for root, does not own):
  // the lines go to the user's folder, made at the start.
  velk::testing::TempFolder program;
  velk::testing::TempFolder home;
  const QString programFolder = QString::fromStdString(program.Path());
  const QString userFolder =
      QString::fromStdString(home.Path()) + QStringLiteral("/Documents/VELK");
  QVERIFY(::chmod(program.Path().c_str(), 0555) == 0);
  if (::geteuid() == 0) QVERIFY(::chown(program.Path().c_str(), 65534, 65534) == 0);
  Harness h(
      false, QString(),
      [&](Form1::Seams& seams) {
        seams.programFolder = programFolder;
        seams.userFolder = userFolder;
      },
      true);
  QVERIFY(h.form->SavesPerUser());
  QVERIFY(!QFileInfo::exists(userFolder));  // not before it is needed
  h.txTo()->setText(QStringLiteral("100"));
  h.Click();
  const QString file = userFolder + QStringLiteral("/PSQP-1.txt");
  QCOMPARE(ReadAll(file), WithCrLf(kHundred));
  QCOMPARE(h.ckPrint()->toolTip(), file);
  QVERIFY(!QFileInfo::exists(programFolder + QStringLiteral("/PSQP-1.txt")));
  QVERIFY(h.messages.isEmpty());
  if (::geteuid() == 0) QVERIFY(::chown(program.Path().c_str(), 0, 0) == 0);
  QVERIFY(::chmod(program.Path().c_str(), 0755) == 0);
}

void Form1Test::menuShowsTheFileOpensItsFolderAndAbout() {
  velk::testing::TempFolder home;
  const QString userFolder = QString::fromStdString(home.Path()) + QStringLiteral("/VELK");
  Harness h(
      false, QString(),
      [&](Form1::Seams& seams) {
        seams.programFolder = QStringLiteral("/usr/bin");
        seams.userFolder = userFolder;
      },
      true);
  auto* menu = h.form->findChild<QMenu*>(QStringLiteral("ListMenu"));
  QVERIFY(menu != nullptr);
  QAction* path = MenuAction(h, "ResultsPathAction");
  emit menu->aboutToShow();
  QCOMPARE(path->text(),
           QStringLiteral("Will save to ") + userFolder + QStringLiteral("/PSQP-1.txt"));
  QVERIFY(!path->isEnabled());

  MenuAction(h, "OpenResultsFolderAction")->trigger();
  QCOMPARE(h.openedFolders, QStringList{userFolder});
  QVERIFY(QFileInfo(userFolder).isDir());  // made on demand

  MenuAction(h, "AboutAction")->trigger();
  auto* about = h.form->findChild<QMessageBox*>(QStringLiteral("AboutDialog"));
  QVERIFY(about != nullptr);
  QVERIFY(about->isVisible());
  QVERIFY(!about->isModal());
  QVERIFY(about->text().contains(QStringLiteral(VELK_PROJECT_VERSION)));
  QVERIFY(about->text().contains(QStringLiteral("MIT")));
  QVERIFY(about->text().contains(userFolder));
  about->close();
  QTRY_VERIFY(h.form->findChild<QMessageBox*>(QStringLiteral("AboutDialog")) == nullptr);
}

void Form1Test::menuCopyCopiesTheSelection() {
  Harness h;
  h.txTo()->setText(QStringLiteral("100"));
  h.Click();
  QAction* copy = MenuAction(h, "CopyAction");
  // The scan leaves the newest line selected.
  copy->trigger();
  QCOMPARE(h.clipboardText, kHundred.back() + QStringLiteral("\r\n"));
  // Picked in any order, copied in list order.
  h.List1()->clearSelection();
  for (int row : {6, 2, 4}) h.List1()->item(row)->setSelected(true);
  copy->trigger();
  QCOMPARE(h.clipboardText, WithCrLf({kHundred[2], kHundred[4], kHundred[6]}));
  // The C key still copies the whole list.
  QTest::keyClick(h.List1(), Qt::Key_C);
  QCOMPARE(h.clipboardText, WithCrLf(kHundred));
  // Nothing selected: the whole list.
  h.List1()->clearSelection();
  h.clipboardText.clear();
  copy->trigger();
  QCOMPARE(h.clipboardText, WithCrLf(kHundred));
}

void Form1Test::shiftF10OpensTheMenuAndItsEscEndsNoRun() {
  // During a pass: Shift+F10 on List1 opens its menu, the Esc that closes
  // the menu is the menu's, and the run can still be paused (an Esc that
  // reached the window would have ended it for good, the button disabled).
  // All in one event round, so the outcome does not hang on how far the
  // pass gets between two rounds.
  Harness h;
  h.LongRange();
  auto* menu = h.form->findChild<QMenu*>(QStringLiteral("ListMenu"));
  QVERIFY(menu != nullptr);
  bool opened = false;
  bool closed = false;
  h.HoldMidway();
  h.During([&] {
    if (!h.HeldWith(30)) return false;
    h.List1()->setFocus();
    QTest::keyClick(h.List1(), Qt::Key_F10, Qt::ShiftModifier);
    opened = menu->isVisible();
    QTest::keyClick(menu, Qt::Key_Escape);
    closed = !menu->isVisible();
    h.Click();  // pause
    return true;
  });
  h.Click();
  QVERIFY(opened);
  QVERIFY(closed);
  QCOMPARE(h.Command1()->text(), QStringLiteral("Resume"));
  QVERIFY(h.Command1()->isEnabled());
  // F10 without Shift opens nothing.
  QTest::keyClick(h.List1(), Qt::Key_F10);
  QVERIFY(!menu->isVisible());
}

void Form1Test::windowIconIsSet() {
  Harness h;
  const QIcon icon = h.form->windowIcon();
  QVERIFY(!icon.isNull());
  QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
  // Drawn, not blank: the corner is clear, the middle is not.
  const QImage image = icon.pixmap(QSize(64, 64)).toImage();
  QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
  QVERIFY(qAlpha(image.pixel(32, 32)) > 0);
}

void Form1Test::emptyPassShowsNoCounter_data() {
  QTest::addColumn<QString>("from");
  QTest::addColumn<QString>("to");
  QTest::newRow("4 to 4") << "4"
                          << "4";
  QTest::newRow("abc to abc") << "abc"
                              << "abc";
}

void Form1Test::emptyPassShowsNoCounter() {
  QFETCH(QString, from);
  QFETCH(QString, to);
  Harness h;
  h.txFrom()->setText(from);
  h.txTo()->setText(to);
  h.Click();
  QCOMPARE(h.Command1()->text(), QStringLiteral("Pause"));
  QCOMPARE(h.txCurrent()->toPlainText(), QString());
  // The clicks after the end: again nothing stepped, nothing shown.
  h.Click();
  h.Click();
  QCOMPARE(h.txCurrent()->toPlainText(), QString());
}

void Form1Test::exportCsvLeavesThePassStepping() {
  // The dialog opens while the pass runs; the pass keeps stepping while it
  // is open; the file is written when the name is chosen; nothing waits.
  Harness h;
  // Far longer than the rounds it needs: the pass must still be stepping
  // at the round after the dialog opened (a Release build runs 1..10^9 in
  // about a tenth of a second).
  h.txTo()->setText(QStringLiteral("100000000000"));
  const QString path = QString::fromStdString(h.dir.File("run.csv"));
  QPointer<QFileDialog> dialog;
  double counterAtOpen = 0;
  int linesAtChoice = 0;
  bool steppedWhileOpen = false;
  int step = 0;
  h.During([&] {
    if (step == 0 && h.List1()->count() >= 30) {
      MenuAction(h, "ExportAction")->trigger();
      dialog = h.form->findChild<QFileDialog*>(QStringLiteral("ExportCsvDialog"));
      counterAtOpen = h.form->CurrentCounter();
      step = dialog != nullptr && dialog->isVisible() ? 1 : 3;
    } else if (step == 1 && h.form->CurrentCounter() > counterAtOpen) {
      // The pass stepped on between two event rounds with the dialog open.
      // Name, Save and the pause in this same round: the pass cannot end
      // before them, however fast it runs.
      steppedWhileOpen = dialog != nullptr && dialog->isVisible();
      linesAtChoice = static_cast<int>(h.form->History().Size());
      // As the user would: the name typed into the dialog, then Save.
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (name == nullptr) return true;
      name->setText(path);
      static_cast<QDialog*>(dialog.data())->accept();  // the dialog's Save button
      step = 2;
      h.Click();  // pause
      return true;
    }
    return false;
  });
  h.Click();
  QCOMPARE(step, 2);
  QVERIFY(steppedWhileOpen);
  QTRY_VERIFY(dialog == nullptr);  // closed and gone
  QCOMPARE(h.Command1()->text(), QStringLiteral("Resume"));
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> records = file.readAll().split('\n');
  // The header, the lines when the name was chosen, the empty rest.
  QCOMPARE(records.size(), qsizetype(linesAtChoice + 2));
  QVERIFY(h.messages.isEmpty());
  QVERIFY(h.form->findChildren<QDialog*>().isEmpty());
}

void Form1Test::numbersUpTo2To53AreShownWhole_data() {
  // A pass resumed just before a square, whose last interval is then as
  // wide as the magnitude allows.
  QTest::addColumn<QString>("from");
  QTest::addColumn<QString>("to");
  QTest::addColumn<double>("lastSquare");
  QTest::addColumn<double>("resumeAt");
  QTest::addColumn<QString>("shown");
  QTest::newRow("13 digits") << "9999983175625"
                             << "9999995824999" << 9999989500176.0 << 9999995824000.0
                             << " 9999995824999   9999989500176 - 9999995824729: 6324553";
  QTest::newRow("16 digits") << "9007198946437696"
                             << "9007199136250319" << 9007198946437696.0 << 9007199136250000.0
                             << " 9.00719913625032E+15   9.0071989464377E+15 - "
                                "9007199136250225: 189812529";
}

void Form1Test::numbersUpTo2To53AreShownWhole() {
  QFETCH(QString, from);
  QFETCH(QString, to);
  QFETCH(double, lastSquare);
  QFETCH(double, resumeAt);
  QFETCH(QString, shown);
  Harness h;
  h.ClickPrint();  // no file
  h.txFrom()->setText(from);
  h.txTo()->setText(to);
  h.form->State().LastSquare = velk::Number::Double(lastSquare);
  h.form->State().ResumeAt = velk::Number::Double(resumeAt);
  h.Click();
  QCOMPARE(h.List1()->count(), 1);

  // The boxes: every digit inside the text area.
  for (QLineEdit* box : {h.txFrom(), h.txTo()}) {
    const int advance = box->fontMetrics().horizontalAdvance(box->text());
    QVERIFY2(advance + 4 <= box->contentsRect().width(),
             qPrintable(QStringLiteral("%1: %2 px in %3")
                            .arg(box->text())
                            .arg(advance)
                            .arg(box->contentsRect().width())));
    QVERIFY(box->font().pointSizeF() >= velk::kSmallestLegiblePoints);
  }

  // txCurrent: the whole text on lines inside the box, none cut or touching
  // another.
  QTextEdit* current = h.txCurrent();
  QCOMPARE(current->toPlainText(), shown);
  QCOMPARE(current->toolTip(), shown);  // the whole text at the usual size
  QVERIFY2(current->document()->size().height() <= current->height(),
           qPrintable(QStringLiteral("%1 > %2")
                          .arg(current->document()->size().height())
                          .arg(current->height())));
  const QImage image = current->grab().toImage();
  const QList<QPair<int, int>> bands =
      InkBands(image, current->palette().color(QPalette::Base).rgb());
  int lines = 0;
  for (QTextBlock block = current->document()->begin(); block.isValid(); block = block.next()) {
    lines += block.layout()->lineCount();
  }
  QCOMPARE(bands.size(), qsizetype(lines));
  QVERIFY2(bands.front().first > 0, "the first line touches the top edge");
  QVERIFY2(bands.back().second < image.height() - 1, "the last line touches the bottom edge");
  qInfo("txCurrent %s at %.2f pt on %d lines; range boxes %s at %.2f pt; List1 %s at %.2f pt",
        qPrintable(current->font().family()), current->font().pointSizeF(), lines,
        qPrintable(QFontInfo(h.txFrom()->font()).family()), h.txFrom()->font().pointSizeF(),
        qPrintable(QFontInfo(h.List1()->font()).family()), h.List1()->font().pointSizeF());
}

void Form1Test::controlsHaveAccessibleNames() {
  // What a screen reader reads, through Qt's accessibility interface (the
  // one the AT-SPI bridge serves): every control named, the boxes apart,
  // each with a description; the window a frame.
  Harness h;
  struct Case {
    const char* object;
    const char* name;
    QAccessible::Role role;
  };
  const Case cases[] = {
      {"Form1", "VELK", QAccessible::Window},
      {"List1", "Report lines", QAccessible::List},
      {"ckPrint", "Save to File", QAccessible::CheckBox},
      {"Command1", "Test", QAccessible::Button},
      {"txFrom", "First number", QAccessible::EditableText},
      {"txTo", "Last number", QAccessible::EditableText},
      {"Frame1", "Status", QAccessible::Grouping},
      {"txCurrent", "Number under test and last interval", QAccessible::EditableText},
      {"Label1", "Press Esc. to Stop", QAccessible::StaticText},
  };
  QStringList names;
  for (const Case& c : cases) {
    QWidget* widget = c.object == QByteArray("Form1") ? h.form.get() : h.Get<QWidget>(c.object);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    QVERIFY2(face != nullptr, c.object);
    QCOMPARE(face->text(QAccessible::Name), QString::fromLatin1(c.name));
    QVERIFY2(!face->text(QAccessible::Description).isEmpty(), c.object);
    QCOMPARE(face->role(), c.role);
    names << face->text(QAccessible::Name);
  }
  names.removeDuplicates();
  QCOMPARE(names.size(), qsizetype(std::size(cases)));
  // The button is named by its caption as it changes; the check box's
  // description says where the lines go, as its tooltip does.
  QAccessibleInterface* print = QAccessible::queryAccessibleInterface(h.ckPrint());
  QVERIFY2(print->text(QAccessible::Description).contains(h.FilePath()),
           qPrintable(print->text(QAccessible::Description)));
  h.ClickPrint();
  QVERIFY(!print->text(QAccessible::Description).contains(h.FilePath()));
  h.txTo()->setText(QStringLiteral("100"));
  h.Click();
  QCOMPARE(QAccessible::queryAccessibleInterface(h.Command1())->text(QAccessible::Name),
           QStringLiteral("Pause"));
}

void Form1Test::menuNamesTheFileOfTheLastPass() {
  // The menu's results entry through a run: before, during, after the pass
  // that saved, and during and after the list-only pass that follows a
  // finished one, whose start the tooltip of ckPrint tells of too.
  Harness h;
  auto* menu = h.form->findChild<QMenu*>(QStringLiteral("ListMenu"));
  QVERIFY(menu != nullptr);
  auto entry = [&] {
    emit menu->aboutToShow();
    return MenuAction(h, "ResultsPathAction")->text();
  };
  const QString file = h.FilePath();
  const QString listOnly = QStringLiteral(
                               "This pass lists only: the file %1 was closed at the end of the "
                               "last pass")
                               .arg(file);
  QCOMPARE(entry(), QStringLiteral("Will save to ") + file);
  h.LongRange();
  QString during;
  h.HoldMidway();
  h.During([&] {
    if (!h.HeldWith(30)) return false;
    during = entry();
    h.gate.Release();
    return true;
  });
  h.Click();
  QCOMPARE(during, QStringLiteral("Saving to ") + file);
  QCOMPARE(h.Command1()->text(), QStringLiteral("Pause"));  // finished
  QCOMPARE(entry(), QStringLiteral("Saved to ") + file);
  h.Click();  // as a pause
  QCOMPARE(entry(), QStringLiteral("Saved to ") + file);
  QString tipDuring;
  h.During([&] {  // at the list-only pass's first event round
    during = entry();
    tipDuring = h.ckPrint()->toolTip();
    return true;
  });
  const QString written = ReadAll(file);
  h.Click();  // the list-only pass
  QCOMPARE(during, listOnly);
  QCOMPARE(tipDuring, listOnly);
  QCOMPARE(entry(), listOnly);
  QCOMPARE(ReadAll(file), written);  // the file as the first pass left it
  QVERIFY(h.messages.isEmpty());

  // Saving off: before and after the run.
  Harness off;
  auto* offMenu = off.form->findChild<QMenu*>(QStringLiteral("ListMenu"));
  off.ClickPrint();
  emit offMenu->aboutToShow();
  QCOMPARE(MenuAction(off, "ResultsPathAction")->text(),
           QStringLiteral("Saving is off: the lines go to the list only"));
  off.txTo()->setText(QStringLiteral("100"));
  off.Click();
  emit offMenu->aboutToShow();
  QCOMPARE(MenuAction(off, "ResultsPathAction")->text(),
           QStringLiteral("Saving was off: the lines are in the list only"));
}

void Form1Test::openResultsFolderReportsTheOpenersFailure_data() {
  // A stand-in xdg-open on PATH: the window runs it with the folder as its
  // one argument and reports a status other than 0 with the folder's path
  // (a status of 0 says nothing: window_message_tests'
  // OpenFolderOnDesktopReportsFailures).
  QTest::addColumn<QString>("script");  // empty: no xdg-open at all
  QTest::addColumn<QString>("reason");
  QTest::newRow("no handler") << "exit 3"
                              << "xdg-open ended with status 3 (no application to open folders "
                                 "with was found)";
  QTest::newRow("no opener") << QString() << "xdg-open could not be started";
}

void Form1Test::openResultsFolderReportsTheOpenersFailure() {
  QFETCH(QString, script);
  QFETCH(QString, reason);
  StandInOpener opener(script);
  QVERIFY(opener.Ready());
  // A folder whose name a shell would take apart.
  velk::testing::TempFolder parent;
  const QString folder = QString::fromStdString(parent.Path()) + QStringLiteral("/my $(results)");
  QVERIFY(QDir().mkpath(folder));
  Harness h(false, folder, [](Form1::Seams& seams) { seams.openFolder = nullptr; });
  MenuAction(h, "OpenResultsFolderAction")->trigger();
  QPointer<QMessageBox> box;
  QTRY_VERIFY((box = h.form->findChild<QMessageBox*>(QStringLiteral("OpenFolderFailedBox"))));
  QVERIFY2(box->text().contains(reason), qPrintable(box->text()));
  QVERIFY2(box->text().endsWith(QStringLiteral("\n\n") + folder), qPrintable(box->text()));
  QVERIFY(!box->isModal());
  auto* copy = box->findChild<QPushButton*>(QStringLiteral("CopyPathButton"));
  QVERIFY(copy != nullptr);
  copy->click();
  QCOMPARE(h.clipboardText, folder);
  QTRY_VERIFY(box == nullptr);  // closed and gone
  if (!script.isEmpty()) QCOMPARE(opener.Arguments(), QStringLiteral("1\n") + folder + '\n');
  QVERIFY(h.messages.isEmpty());
}

void Form1Test::aboutBreaksTheFolderOnlyAtSeparators() {
  // A deep results folder: the About box shows it on lines of its own,
  // broken only after a "/", and whole when joined again.
  velk::testing::TempFolder parent;
  const QString folder = QString::fromStdString(parent.Path()) +
                         QStringLiteral("/a rather long folder name/Documents/VELK results");
  QVERIFY(QDir().mkpath(folder));
  Harness h(false, folder);
  MenuAction(h, "AboutAction")->trigger();
  auto* about = h.form->findChild<QMessageBox*>(QStringLiteral("AboutDialog"));
  QVERIFY(about != nullptr);
  const QStringList lines = about->text().split('\n');
  qsizetype first = 0;
  while (first < lines.size() && !lines[first].startsWith('/')) ++first;
  QVERIFY2(first < lines.size(), qPrintable(about->text()));
  QString joined;
  for (qsizetype i = first; i < lines.size() && !lines[i].isEmpty(); ++i) {
    QVERIFY2(lines[i].size() <= 40 || !lines[i].chopped(1).contains('/'), qPrintable(lines[i]));
    if (i + 1 < lines.size() && !lines[i + 1].isEmpty()) {
      QVERIFY2(lines[i].endsWith('/'), qPrintable(lines[i]));
    }
    joined += lines[i];
  }
  QCOMPARE(joined, folder);
  QVERIFY(about->text().contains(QStringLiteral("This is the folder that holds the program.")));
  about->close();
}

int main(int argc, char** argv) {
  // The platform is the test's choice, never the program's.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  Form1Test test;
  return QTest::qExec(&test, argc, argv);
}

#include "Form1Test.moc"
