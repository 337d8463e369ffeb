#include "window/Form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "chart/AccessibleNames.h"
#include "number/Number.h"
#include "number/NumberText.h"
#include "report/ReportLine.h"
#include "scan/ListCut.h"
#include "scan/PassRange.h"
#include "window/DesktopDialogs.h"
#include "window/FocusButton.h"
#include "window/FontChoice.h"
#include "window/ListMenu.h"
#include "window/ListText.h"
#include "window/MessageText.h"
#include "window/ReportList.h"
#include "window/ResultsPlace.h"
#include "window/VelkIcon.h"

namespace velk {
namespace {

const QString kTest = QStringLiteral("Test");
const QString kPause = QStringLiteral("Pause");
const QString kResume = QStringLiteral("Resume");
// After a refusal because the results folder may not be written: what to do
// instead.
constexpr const char* kFolderNotWritableHint =
    "\n\nTo run without a file, untick \"Save to File\"; \"Export CSV...\" in the list's "
    "menu (right click) still keeps every line of the run. velk-scan saves wherever --dir "
    "points.";

// The About box's lines of the results folder, in characters at most:
// narrower than the box, which would otherwise break the path where it
// likes (at a blank inside a name).
constexpr int kAboutPathWidth = 40;

// The widest report line List1 must show without scrolling: one of a
// 12-digit square (the widest of 999000000000 to 10^12). Wider lines get the
// horizontal scroll bar.
const QString kWidestUnscrolledLine =
    QStringLiteral("999998000001 , 1999997 , 72569 , 3.63 , 69762 , 3.49 , 2807");
// The widest range text a box must show whole: 2^53 - 1, the last number a
// pass can step.
const QString kWidestRangeText = QStringLiteral("9007199254740991");
// QLineEdit's own margin beside its text, each side, in pixels.
constexpr int kLineEditMargin = 2;
// txCurrent goes below the legible size rather than cut its text.
constexpr double kSmallestCurrentPoints = 5;

// The numbers in the range boxes; nothing when a text holds a number beyond
// the double range, which the scan then refuses with its own message.
std::optional<RangeNumbers> BoxNumbers(const QLineEdit* from, const QLineEdit* to) {
  return ReadRangeNumbers(from->text().toStdString(), to->text().toStdString());
}

}  // namespace

Form1::Form1(std::string resultsFolder, Seams seams, QWidget* parent)
    : QWidget(parent), resultsFolder_(std::move(resultsFolder)), seams_(std::move(seams)) {
  // The menu's own defaults (dialogs that leave a running pass going), not
  // the window's message box: only what the caller chose is shared.
  ListMenu::Seams menuSeams;
  static_cast<DesktopSeams&>(menuSeams) = seams_;
  UseDesktopDefaults(seams_, this);
  if (!seams_.endProgram) seams_.endProgram = [] { QCoreApplication::exit(0); };
  if (!seams_.openFolder) {
    // The desktop's opener; a failure it reports later (xdg-open's status)
    // comes back as a message.
    seams_.openFolder = [this](const QString& folder) {
      OpenFolderOnDesktop(
          folder, this, [this, folder](const QString& why) { ReportFolderNotOpened(folder, why); });
      return true;
    };
  }
  if (resultsFolder_.empty()) {
    const ResultsPlace place =
        ChooseResultsPlace(seams_.programFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                          : seams_.programFolder,
                           seams_.userFolder.isEmpty() ? UserResultsFolder() : seams_.userFolder);
    resultsFolder_ = QFile::encodeName(place.folder).toStdString();
    perUser_ = place.perUser;
  }
  BuildControls();
  setWindowIcon(VelkIcon());
  // The list's context menu: Copy, Show Chart, Export CSV..., then the
  // window's own entries.
  menuSeams.passRunning = [this] { return passRunning_; };
  if (ListMenu* menu = InstallListMenu(*this, history_, std::move(menuSeams))) {
    AddWindowActions(*menu);
  }
  // Keyboard preview: every key of this window passes here before the
  // control that has the focus gets it.
  qApp->installEventFilter(this);
  FormLoad();
}

Form1::~Form1() {
  qApp->removeEventFilter(this);
  // A window that goes without its close: the pass stops at its next
  // number, with its lines in the file, before the state goes.
  if (passThread_.joinable()) {
    control_.RequestStop();
    passThread_.join();
  }
}

void Form1::BuildControls() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("VELK"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

  // The layout is given in twips: 1440 to the inch, at the screen's dpi.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen != nullptr ? screen->logicalDotsPerInch() : 96.0;
  auto px = [dpi](int twips) { return static_cast<int>(twips * dpi / 1440.0 + 0.5); };
  auto place = [&px](QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(px(left), px(top), px(width), px(height));
  };
  setFixedSize(px(4740), px(6135));

  List1 = new ReportList(this);
  List1->setObjectName(QStringLiteral("List1"));
  List1->setToolTip(QString::fromLatin1(ReportLine::kColumnTooltip.data(),
                                        static_cast<qsizetype>(ReportLine::kColumnTooltip.size())));
  List1->setTextElideMode(Qt::ElideNone);  // long lines scroll, they are not shortened
  List1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  place(List1, 135, 165, 4395, 4740);

  ckPrint = new QCheckBox(QStringLiteral("Save to File"), this);
  ckPrint->setObjectName(QStringLiteral("ckPrint"));
  ckPrint->setChecked(true);
  place(ckPrint, 3270, 4995, 1245, 225);

  Command1 = new FocusButton(kTest, this);
  Command1->setObjectName(QStringLiteral("Command1"));
  Command1->setDefault(true);
  place(Command1, 3300, 5310, 1215, 375);

  txFrom = new QLineEdit(QStringLiteral("1"), this);
  txFrom->setObjectName(QStringLiteral("txFrom"));
  place(txFrom, 120, 5332, 1500, 330);

  txTo = new QLineEdit(QStringLiteral("100000000"), this);
  txTo->setObjectName(QStringLiteral("txTo"));
  place(txTo, 1680, 5332, 1500, 330);

  Frame1 = new QFrame(this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  Frame1->setFrameShape(QFrame::NoFrame);
  place(Frame1, 45, 5685, 5685, 465);

  txCurrent = new QTextEdit(Frame1);
  txCurrent->setObjectName(QStringLiteral("txCurrent"));
  txCurrent->setFrameShape(QFrame::NoFrame);
  txCurrent->setReadOnly(true);
  txCurrent->setAcceptRichText(false);
  txCurrent->setLineWrapMode(QTextEdit::WidgetWidth);
  txCurrent->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  txCurrent->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  txCurrent->setFocusPolicy(Qt::ClickFocus);  // not on the Tab round
  txCurrent->document()->setDocumentMargin(0);
  QFont::insertSubstitutions(QStringLiteral("Lucida Console"), MonospaceFaces());
  QFont currentFont(QStringLiteral("Lucida Console"));
  currentFont.setPointSizeF(8.25);
  currentFont.setStyleHint(QFont::TypeWriter);
  currentFont.setFixedPitch(true);
  txCurrent->setFont(currentFont);
  QPalette currentColours = txCurrent->palette();
  currentColours.setColor(QPalette::Base, currentColours.color(QPalette::Button));
  currentColours.setColor(QPalette::Text, currentColours.color(QPalette::ButtonText));
  txCurrent->setPalette(currentColours);
  txCurrent->setAutoFillBackground(true);
  place(txCurrent, 0, 90, 3165, 300);

  Label1 = new QLabel(QStringLiteral("Press Esc. to Stop"), Frame1);
  Label1->setObjectName(QStringLiteral("Label1"));
  place(Label1, 3240, 105, 1350, 360);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label1->setWordWrap(true);

  ChooseFonts();
  NameControls();

  // The range first, then its button, then the rest; the first focus is on
  // the first number.
  setTabOrder(txFrom, txTo);
  setTabOrder(txTo, Command1);
  setTabOrder(Command1, ckPrint);
  setTabOrder(ckPrint, List1);
  txFrom->setFocus();

  connect(Command1, &QPushButton::clicked, this, [this] { Command1Click(); });
  connect(ckPrint, &QCheckBox::clicked, this, [this] { ckPrintClick(); });
  connect(txFrom, &QLineEdit::textChanged, this, [this] { txFromChange(); });
  connect(List1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (!selecting_) knownSelected_ = knownDeselected_ = -1;
  });
}

void Form1::NameControls() {
  // For a screen reader: the boxes, the list and the status show no
  // caption of their own; the button, the check box and the label are
  // named by theirs.
  SetAccessibleRole(*this, QAccessible::Window);
  NameForAccessibility(*this, QStringLiteral("VELK"),
                       QStringLiteral("Counts the primes between consecutive perfect squares over "
                                      "a range and compares them with n/ln n"));
  NameForAccessibility(*List1, QStringLiteral("Report lines"),
                       QStringLiteral("One line per closed interval: ") + List1->toolTip() +
                           QStringLiteral(". The menu key opens its menu; C copies the list."));
  NameForAccessibility(*Command1, {},
                       QStringLiteral("Starts the run over the range, then pauses and resumes "
                                      "it; Esc stops it for good"));
  NameForAccessibility(*txFrom, QStringLiteral("First number"),
                       QStringLiteral("The first number of the range"));
  NameForAccessibility(*txTo, QStringLiteral("Last number"),
                       QStringLiteral("The last number of the range"));
  SetAccessibleRole(*Frame1, QAccessible::Grouping);
  NameForAccessibility(*Frame1, QStringLiteral("Status"),
                       QStringLiteral("The number under test and the last interval"));
  NameForAccessibility(*txCurrent, QStringLiteral("Number under test and last interval"),
                       QStringLiteral("The number being tested, then the last closed interval: "
                                      "its two squares and its prime count"));
  NameForAccessibility(*Label1, {}, QStringLiteral("Esc stops the run for good"));
  SetPrintTip(ckPrint->toolTip());
}

void Form1::SetPrintTip(const QString& tip) {
  ckPrint->setToolTip(tip);
  // The tooltip says where the lines go, which a screen reader does not
  // read out: the description says it too.
  static const QString kPrintRole =
      QStringLiteral("Whether the report lines also go to the results file");
  NameForAccessibility(*ckPrint, {},
                       tip.isEmpty() ? kPrintRole : kPrintRole + QStringLiteral(". ") + tip);
}

void Form1::ChooseFonts() {
  QFont base = font();
  base.setPointSizeF(8.25);  // the size the layout was drawn for

  // The form's face (buttons, boxes, ckPrint): "Save to File" beside its box.
  QStyleOptionButton check;
  check.initFrom(ckPrint);
  const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth, &check, ckPrint) +
                        style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &check, ckPrint);
  setFont(FirstFittingFont(base, ProportionalFaces(), [&](const QFontMetricsF& metrics) {
    return indicator + metrics.horizontalAdvance(ckPrint->text()) <= ckPrint->width() &&
           metrics.height() <= ckPrint->height();
  }));

  // List1: every column of a line with a 12-digit square, beside a
  // vertical scroll bar, with the item's margins; the largest legible size
  // that holds it.
  const int viewport = List1->width() - 2 * List1->frameWidth() -
                       style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, List1);
  const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, List1) + 1);
  List1->setFont(
      LargestFittingFont(base, ProportionalFaces(), kSmallestLegiblePoints, [&](const QFont& f) {
        return QFontMetricsF(f).horizontalAdvance(kWidestUnscrolledLine) + margins <= viewport;
      }));

  // txFrom and txTo: every digit of the largest number a pass can reach,
  // inside the box's frame and its text margins, with room for the cursor.
  QStyleOptionFrame box;
  box.initFrom(txFrom);
  box.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &box, txFrom);
  const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &box, txFrom);
  const double digitsRoom = contents.width() - 2 * kLineEditMargin - 1;
  const QFont rangeFont =
      LargestFittingFont(base, ProportionalFaces(), kSmallestLegiblePoints, [&](const QFont& f) {
        const QFontMetricsF metrics(f);
        return metrics.horizontalAdvance(kWidestRangeText) <= digitsRoom &&
               metrics.height() <= contents.height();
      });
  txFrom->setFont(rangeFont);
  txTo->setFont(rangeFont);

  // Label1: its caption on whole lines inside its rectangle.
  Label1->setFont(FirstFittingFont(base, ProportionalFaces(), [&](const QFontMetricsF& metrics) {
    const QRectF room(0, 0, Label1->width(), 1000);
    const QRectF used = metrics.boundingRect(room, Qt::TextWordWrap, Label1->text());
    return used.width() <= Label1->width() && used.height() <= Label1->height();
  }));

  currentShape_.clear();
  FitCurrent(QStringLiteral(" 0   "));
}

namespace {

// Lines of text wrapped as txCurrent wraps it, at width pixels.
int WrappedLines(const QString& text, const QFont& font, double width) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  int lines = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    ++lines;
  }
  layout.endLayout();
  return std::max(lines, 1);
}

}  // namespace

void Form1::FitCurrent(const QString& text) {
  // Digits are all as wide in the monospace face: the wrapping, and so the
  // choice, changes only with the lengths of the numbers.
  QString shape = text;
  for (QChar& c : shape) {
    if (c.isDigit()) c = QLatin1Char('0');
  }
  if (shape == currentShape_) return;
  currentShape_ = shape;

  // The designer's 8.25 points while the text fits on lines set close
  // enough for txCurrent's 20 pixels (the number under test, then the
  // last interval); longer numbers (13 digits and more) take the largest
  // size at which the whole text fits. A fixed line height puts the
  // baseline at 4/5 of the line, so the last line needs 4/5 of its height;
  // lines closer than 3/4 of the face's spacing would touch.
  const double width = txCurrent->width() - 2 * txCurrent->frameWidth();
  const double room = txCurrent->height() - 1;
  double lineHeight = 0;
  QFont designer(QStringLiteral("Lucida Console"));
  designer.setPointSizeF(8.25);
  designer.setStyleHint(QFont::TypeWriter);
  designer.setFixedPitch(true);
  auto fits = [&](const QFont& f) {
    const QFontMetricsF metrics(f);
    const int lines = WrappedLines(text, f, width);
    const double height = std::min(metrics.lineSpacing(), std::floor(room / (lines - 0.2)));
    if (height < 0.75 * metrics.lineSpacing()) return false;
    lineHeight = height;
    return true;
  };
  QFont chosen = LargestFittingFont(designer, {QStringLiteral("Lucida Console")},
                                    kSmallestCurrentPoints, fits);
  if (!fits(chosen)) lineHeight = std::floor(room / 3);  // cut rather than overlap
  currentLineHeight_ = lineHeight;
  if (chosen != txCurrent->font()) txCurrent->setFont(chosen);
}

void Form1::SetCurrentText(const QString& text) {
  FitCurrent(text);
  txCurrent->setPlainText(text);
  // The whole text at the usual size, however small txCurrent had to draw it.
  txCurrent->setToolTip(text);
  QTextBlockFormat lines;
  lines.setLineHeight(currentLineHeight_, QTextBlockFormat::FixedHeight);
  QTextCursor cursor(txCurrent->document());
  cursor.select(QTextCursor::Document);
  cursor.mergeBlockFormat(lines);
}

void Form1::FormLoad() {
  state_.SaveToFile = true;
  ShowWhereLinesGo();
}

Result<QString> Form1::NextResultsPath() const {
  // The pass's own rule, so that the window never names a file the start
  // then refuses.
  const Result<std::string> path = ResultsFilePath(ResultsFolder(), FromText());
  if (!path) return path.failure();
  return QFile::decodeName(QByteArray::fromStdString(*path));
}

void Form1::ShowWhereLinesGo() {
  if (Command1->text() != kTest || !ckPrint->isChecked()) return;
  const Result<QString> path = NextResultsPath();
  if (!path) {
    SetPrintTip(QString::fromStdString(path.reason()));
    return;
  }
  SetPrintTip(
      QStringLiteral("Saves the report lines to %1\nAn earlier file of that name is kept as a "
                     "numbered backup (%2.~1~, .~2~, ...).")
          .arg(QDir::toNativeSeparators(*path), QFileInfo(*path).fileName()));
}

void Form1::PrepareResultsFolder() {
  if (!perUser_ || !state_.SaveToFile || StartKindOf(state_) != StartKind::kFresh ||
      !(state_.ResumeAt == Number::Int16(0))) {
    return;
  }
  // A failure shows as the start's own refusal (the folder is missing).
  QDir().mkpath(QFile::decodeName(QByteArray::fromStdString(resultsFolder_)));
}

void Form1::AddWindowActions(ListMenu& menu) {
  QMenu* m = menu.Menu();
  m->addSeparator();
  resultsPathAction_ = m->addAction(QString());
  resultsPathAction_->setObjectName(QStringLiteral("ResultsPathAction"));
  resultsPathAction_->setEnabled(false);
  QAction* open = m->addAction(QStringLiteral("Open Results Folder"));
  open->setObjectName(QStringLiteral("OpenResultsFolderAction"));
  QAction* about = m->addAction(QStringLiteral("About VELK"));
  about->setObjectName(QStringLiteral("AboutAction"));
  connect(open, &QAction::triggered, this, [this] { OpenResultsFolder(); });
  connect(about, &QAction::triggered, this, [this] { ShowAbout(); });
  // What the menu shows and copies is the list as it stands: lines held
  // back during a pass go in first.
  connect(m, &QMenu::aboutToShow, this, [this] {
    FlushList();
    // A path's "&" is no shortcut.
    resultsPathAction_->setText(
        ShortenLongWords(ResultsFileStatus()).replace(QLatin1Char('&'), QStringLiteral("&&")));
  });
}

Form1::FileFacts Form1::Facts() const {
  if (passRunning_) return passFacts_;
  return FileFacts{state_.FileNo.Path(), state_.FileNo.IsOpen(), state_.SaveToFile, state_.Start};
}

QString Form1::ResultsFileStatus() const {
  const FileFacts facts = Facts();
  const QString path =
      QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(facts.path)));
  if (facts.open) return QStringLiteral("Saving to %1").arg(path);
  if (Command1->text() == kTest) {  // nothing started yet
    if (!facts.save) return QStringLiteral("Saving is off: the lines go to the list only");
    const Result<QString> next = NextResultsPath();
    return next ? QStringLiteral("Will save to %1").arg(QDir::toNativeSeparators(*next))
                : QString::fromStdString(next.reason());
  }
  if (!facts.save) return QStringLiteral("Saving was off: the lines are in the list only");
  if (path.isEmpty()) return QStringLiteral("No results file was made");
  if (facts.start == StartKind::kListOnly) return ListOnlyText();
  // The pass that wrote it ran to the end of the range and closed it.
  return QStringLiteral("Saved to %1").arg(path);
}

QString Form1::ListOnlyText() const {
  return QStringLiteral("This pass lists only: the file %1 was closed at the end of the last pass")
      .arg(QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(Facts().path))));
}

void Form1::OpenResultsFolder() {
  const QString folder = QFile::decodeName(QByteArray::fromStdString(resultsFolder_));
  if (perUser_) QDir().mkpath(folder);
  if (!seams_.openFolder(folder)) ReportFolderNotOpened(folder, {});
}

void Form1::ReportFolderNotOpened(const QString& folder, const QString& why) {
  if (closing_) return;
  // Not modal (the pass goes on), and the path whole, to copy.
  const QString shown = QDir::toNativeSeparators(folder);
  ShowPathMessageLater(
      this, QStringLiteral("OpenFolderFailedBox"),
      QStringLiteral("The results folder could not be opened%1. You can open it yourself; it is:")
          .arg(why.isEmpty() ? QString() : QStringLiteral(": ") + why),
      shown, seams_.clipboard);
}

void Form1::ShowAbout() {
  // Not modal: a running pass goes on while it is open.
  auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("About VELK"), AboutText(),
                              QMessageBox::Ok, this);
  box->setObjectName(QStringLiteral("AboutDialog"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

int Form1::AboutPathWidth() const {
  // A message box wraps its text at half the screen's width, at most 420
  // pixels; the path's lines stay within that in this font, with room to
  // spare for wider letters than the average.
  const QScreen* where = screen();
  const int room = std::min(where != nullptr ? where->availableGeometry().width() / 2 : 420, 420);
  const double letter = QFontMetricsF(QApplication::font("QMessageBox")).averageCharWidth() * 1.25;
  return std::clamp(static_cast<int>(room / std::max(letter, 1.0)), 16, kAboutPathWidth);
}

QString Form1::AboutText() const {
  // The folder on lines of its own, broken only after a "/", so that the
  // box never breaks it inside a name.
  const QString folder =
      QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(resultsFolder_)));
  return QStringLiteral(
             "VELK %1\n\nCounts the primes between consecutive perfect squares.\n\n"
             "Licence: MIT.\n\nResults files (PSQP-<first number>.txt) are saved in\n%2\n\n%3 "
             "An earlier file of the same name is kept as a numbered backup (.~1~, .~2~, ...).")
      .arg(QStringLiteral(VELK_VERSION_TEXT), WrapAtSeparators(folder, AboutPathWidth()),
           perUser_ ? QStringLiteral("This is a folder of your own, because VELK is installed "
                                     "where you may not write.")
                    : QStringLiteral("This is the folder that holds the program."));
}

void Form1::StartPass() {
  // A pass that starts a run (the first, or one after a finished pass)
  // starts the summary's clock and count afresh; a resume adds to them.
  runPending_ = newRunPending_ || !runStarted_;
  passStart_ = Clock::now();
  PassRequest request;
  request.fromText = FromText();
  request.toText = ToText();
  request.folder = ResultsFolder();
  request.save = state_.SaveToFile;
  // An earlier results file of the same name stays as a numbered backup.
  request.onEarlierFile = EarlierFile::kKeepNumberedBackup;
  // Primality is decided ahead on every core; the lines stay the same.
  request.threads.deciders = AllCores();
  request.reportEvery = reportEvery_;
  // Until the pass says how it started, the menu tells of the file as it
  // was, and of the start the pass is to make (its rule, StartKindOf).
  passFacts_ = FileFacts{state_.FileNo.Path(), state_.FileNo.IsOpen(), state_.SaveToFile,
                         StartKindOf(state_)};
  PassRelay::Receivers receivers;
  receivers.started = [this](const PassStarted& started) { PassStartedHere(started); };
  receivers.batch = [this](PassRelay::Batch batch) { PassBatchHere(std::move(batch)); };
  receivers.ended = [this](const PassResult& result) { PassEndedHere(result); };
  if (seams_.passReport) {
    receivers.atReport = [this](double counter, const std::function<void()>& handOver) {
      seams_.passReport(counter, control_, handOver);
    };
  }
  relay_ = std::make_unique<PassRelay>(this, std::move(receivers), request.reportEvery);
  control_.Clear();
  passRunning_ = true;
  // From here until the thread is joined the state is the pass's.
  passThread_ = std::thread(
      [this, request = std::move(request)] { velk::PD(state_, request, *relay_, control_); });
}

void Form1::AwaitPass() {
  if (!passThread_.joinable()) return;
  passThread_.join();
  if (inBatch_) {
    takePending_ = true;  // after the batch being handled, not inside it
    return;
  }
  TakeWhatThePassSent();
}

void Form1::TakeWhatThePassSent() {
  // Its end among them, handed over before PD returned.
  if (passRunning_ && relay_) relay_->TakeAll();
}

void Form1::PassStartedHere(const PassStarted& started) {
  if (!passRunning_) return;
  Command1->setText(kPause);
  SetRangeEnabled(false);
  passFirst_ = started.startValue;
  passFacts_.start = started.start;
  if (!started.resultsPath.empty()) passFacts_.path = started.resultsPath;
  passFacts_.open = passFacts_.save && started.start != StartKind::kListOnly;
  if (!started.resultsPath.empty()) SetSaveToFileTooltip(started.resultsPath, started.backupPath);
}

void Form1::PassBatchHere(PassRelay::Batch batch) {
  if (!passRunning_) return;
  inBatch_ = true;
  AddReportLines(batch.lines, batch.reports);
  inBatch_ = false;
  if (takePending_) {
    // A close during the lines: the pass has ended; what it sent after
    // this batch follows it.
    takePending_ = false;
    if (batch.hasCurrent) {
      counter_ = batch.counter;
      hasCurrent_ = true;
      tail_ = std::move(batch.tail);
    }
    TakeWhatThePassSent();
    return;
  }
  if (batch.hasCurrent) {
    counter_ = batch.counter;
    hasCurrent_ = true;
    tail_ = std::move(batch.tail);
  }
  if (closing_) return;  // the program is ending: the lines, nothing more
  StartRunClock();
  NoteProgress();
  PaintCurrent();
}

void Form1::StartRunClock() {
  if (!runPending_) return;
  runPending_ = false;
  runStarted_ = true;
  runFirst_ = passFirst_;
  runSeconds_ = 0;
  // The range can't change after the first start: its last number holds
  // for the run.
  if (const std::optional<RangeNumbers> range = BoxNumbers(txFrom, txTo)) {
    history_.SetRange({runFirst_, range->to});
  }
}

void Form1::NoteProgress() {
  double seconds = runSeconds_;
  if (passRunning_) seconds += std::chrono::duration<double>(Clock::now() - passStart_).count();
  // Nothing stepped yet (an empty range) leaves the counter below the first.
  const double numbers = std::max(CurrentCounter() - runFirst_ + 1, 0.0);
  history_.SetProgress({numbers, seconds});
}

// --- Handlers -------------------------------------------------------------

void Form1::Command1Click() {
  if (closing_) return;  // a click queued behind the close
  const std::optional<RangeNumbers> range = BoxNumbers(txFrom, txTo);
  if (range && range->to < range->from) return;

  const QString caption = Command1->text();
  // A pause and at once a resume: the paused pass has not ended yet, and a
  // second pass never runs beside it.
  if (passRunning_ && caption != kPause) return;

  if (caption == kPause) {
    RequestStop();
    Command1->setText(kResume);
    return;
  }
  clickCaption_ = caption;
  stopBefore_ = state_.StopRequested;
  rangeBefore_ = txFrom->isEnabled();
  if (caption == kResume && !state_.SaveToFile) state_.StopRequested = false;

  show();
  PrepareResultsFolder();
  // A pass after a finished one lists only; the tooltip says so, as the
  // menu does.
  if (StartKindOf(state_) == StartKind::kListOnly) SetPrintTip(ListOnlyText());
  // A pass after a finished one walks the range again: a new run, which the
  // chart and the CSV export follow from its first line on.
  newRunPending_ = lastPassFinished_;
  StartPass();
}

void Form1::PassEndedHere(const PassResult& result) {
  if (!passRunning_) return;
  if (passThread_.joinable()) passThread_.join();  // it posted this last: it is ending
  passRunning_ = false;
  reportEvery_ = relay_->ReportEvery();
  relay_.reset();
  lastResult_ = result;
  newRunPending_ = false;
  if (result.end != PassResult::End::kRefused) {
    StartRunClock();  // a pass too short for a batch
    runSeconds_ += std::chrono::duration<double>(Clock::now() - passStart_).count();
    NoteProgress();
  }
  if (closing_) {
    state_.FileNo.Close();
    FlushList();
    emit PassEnded();
    return;
  }
  if (result.end == PassResult::End::kRefused) {
    FlushList();  // nothing ran: txCurrent keeps what it showed
  } else {
    lastPassFinished_ = result.end == PassResult::End::kFinished;
    PaintCurrent();  // also puts the last lines into the list
  }
  switch (result.end) {
    case PassResult::End::kRefused:
      Command1->setText(clickCaption_);
      SetRangeEnabled(rangeBefore_);
      state_.StopRequested = stopBefore_;
      ShowMessage(QString::fromStdString(FolderNotWritable(result.error)
                                             ? result.message + kFolderNotWritableHint
                                             : result.message));
      break;
    case PassResult::End::kWriteFailed:
      Command1->setText(kResume);
      ShowMessage(QString::fromStdString(result.message));
      break;
    case PassResult::End::kFinished:
    case PassResult::End::kStopped:
      break;
  }
  emit PassEnded();
}

void Form1::ckPrintClick() {
  if (Command1->text() != kTest) {
    // A run has been started: the box can't be changed any more.
    const bool saving = Facts().save;
    if (ckPrint->isChecked() != saving) ckPrint->setChecked(saving);
    return;
  }
  if (ckPrint->isChecked()) {
    state_.SaveToFile = true;
    ShowWhereLinesGo();
  } else {
    state_.SaveToFile = false;
    SetPrintTip(QString());
  }
}

void Form1::txFromChange() {
  const std::optional<RangeNumbers> range = BoxNumbers(txFrom, txTo);
  if (range && range->from > range->to) txTo->setText(txFrom->text() + QStringLiteral("0"));
  ShowWhereLinesGo();
}

void Form1::FormKeyDown(int keyCode) {
  try {
    if (keyCode == Qt::Key_C) {
      CopyList();
    } else if (keyCode == Qt::Key_Escape) {
      Command1->setEnabled(false);
      RequestStop();
    }
  } catch (const std::exception& e) {
    ShowMessage(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    ShowMessage(QStringLiteral("The key could not be handled."));
  }
}

void Form1::CopyList() {
  FlushList();
  seams_.clipboard(ListText(*List1));
}

void Form1::ShowMessage(const QString& text) {
  if (closing_) return;
  seams_.message(text.isEmpty() ? QStringLiteral("The run could not go on.")
                                : ShortenLongWords(text));
}

// --- Events ---------------------------------------------------------------

bool Form1::IsKeyPropagation(QEvent* event, QWidget* receiver) {
  // Qt offers an ignored key to each parent in turn, and the application's
  // filter sees every one of those deliveries: the same event, to an
  // ancestor of the last receiver. A new key may be built at the same
  // address, so its time stamp tells it apart as well.
  const quint64 timestamp = static_cast<QKeyEvent*>(event)->timestamp();
  const bool again = event == lastKeyEvent_ && timestamp == lastKeyTimestamp_ &&
                     lastKeyReceiver_ != nullptr && lastKeyReceiver_ != receiver &&
                     receiver->isAncestorOf(lastKeyReceiver_);
  lastKeyEvent_ = event;
  lastKeyTimestamp_ = timestamp;
  lastKeyReceiver_ = receiver;
  return again;
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || closing_) return false;
  if (handingOnCopyKey_) return false;  // the control's own delivery, below
  auto* receiver = static_cast<QWidget*>(watched);
  if (receiver->window() != this || IsKeyPropagation(event, receiver)) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier &&
      (receiver == List1 || List1->isAncestorOf(receiver))) {
    // The keyboard's other way to a context menu, beside the menu key.
    FormKeyDown(key->key());
    if (auto* menu = findChild<ListMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
      menu->PopupAtCurrentLine();
    }
    return true;
  }
  if (key->key() == Qt::Key_C && key->modifiers().testFlag(Qt::ControlModifier)) {
    // Ctrl+C is also the control's own copy (the current line of List1, the
    // selection of a box), which would replace the list's text: the control
    // gets the key first, and the list's copy comes last.
    handingOnCopyKey_ = true;
    QCoreApplication::sendEvent(receiver, event);
    handingOnCopyKey_ = false;
    FormKeyDown(key->key());
    event->accept();  // delivered already, with its way up to the window
    return true;
  }
  FormKeyDown(key->key());
  return false;  // the key goes on to the control
}

void Form1::keyPressEvent(QKeyEvent* event) {
  // A plain QWidget has no default button: Enter that no control took
  // presses Command1.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    if (Command1->isEnabled()) Command1->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void Form1::closeEvent(QCloseEvent* event) {
  // Unload ends the program. A running pass sees the stop after its current
  // number, with every line it made in the file; the window waits for it
  // (one number at most), takes the lines it sent and closes the file.
  closing_ = true;
  RequestStop();
  if (passRunning_) {
    AwaitPass();
  } else {
    state_.FileNo.Close();
  }
  event->accept();
  seams_.endProgram();
}

void Form1::RequestStop() {
  control_.RequestStop();
  // A running pass marks the state itself when it stops.
  if (!passRunning_) state_.StopRequested = true;
}

// --- The pass's sink ------------------------------------------------------

namespace {

// List1 under the names of the window's list rules (scan/ListCut.h).
struct ListView {
  Form1& form;
  int Count() const { return form.ListCount(); }
  void Append(const PassRelay::Line& line) { form.AppendLine(line.text, line.figures); }
  void Remove(int position) { form.RemoveLine(position); }
  void Select(int position, bool selected) { form.SetLineSelected(position, selected); }
};

}  // namespace

void Form1::AddReportLines(const std::vector<PassRelay::Line>& lines,
                           const std::vector<std::size_t>& reports) {
  ListView list{*this};
  auto report = reports.begin();
  for (std::size_t i = 0; i <= lines.size(); ++i) {
    // The newest line is selected again at a report after a cut, as the
    // pass's own reports did it.
    for (; report != reports.end() && *report == i; ++report) {
      if (selectPending_) {
        SelectNewest(list);
        selectPending_ = false;
      }
    }
    if (i < lines.size() && AppendReportLine(list, lines[i])) selectPending_ = true;
  }
}

std::string Form1::FromText() const {
  return txFrom->text().toStdString();
}

std::string Form1::ToText() const {
  return txTo->text().toStdString();
}

void Form1::SetRangeEnabled(bool enabled) {
  txFrom->setEnabled(enabled);
  txTo->setEnabled(enabled);
  // A locked box shows the start of its number, whatever was typed last.
  if (!enabled) {
    txFrom->setCursorPosition(0);
    txTo->setCursorPosition(0);
  }
}

std::string Form1::ResultsFolder() const {
  return resultsFolder_;
}

void Form1::SetSaveToFileTooltip(const std::string& text, const std::string& backup) {
  QString tip = QString::fromStdString(text);
  if (!backup.empty()) {
    tip += QStringLiteral("\nThe earlier file of that name is kept as %1")
               .arg(QString::fromStdString(backup));
  }
  SetPrintTip(tip);
}

void Form1::AppendLine(const std::string& line) {
  if (newRunPending_) {
    newRunPending_ = false;
    history_.Clear();
  }
  history_.Append(line);
  pendingLines_.append(QString::fromStdString(line));
  if (!passRunning_ && !state_.PassRunning) FlushList();
}

void Form1::AppendLine(const std::string& line, const ReportDoubles& figures) {
  if (newRunPending_) {
    newRunPending_ = false;
    history_.Clear();
  }
  history_.Append(figures);
  pendingLines_.append(QString::fromStdString(line));
  if (!passRunning_ && !state_.PassRunning) FlushList();
}

int Form1::ListCount() const {
  return List1->count() - shownRemoved_ + static_cast<int>(pendingLines_.size());
}

void Form1::RemoveLine(int position) {
  const int shown = List1->count() - shownRemoved_;
  if (position < 0 || position >= shown + pendingLines_.size()) return;
  if (position >= shown) {
    pendingLines_.removeAt(position - shown);
  } else if (position == shown - 1) {
    // The newest entry shown (the list cut's way, a thousand of them):
    // taken out with the others at the next flush, in one removal, where
    // one at a time each paid for all the list's entries.
    ++shownRemoved_;
  } else {
    TakeOutRemoved();
    delete List1->takeItem(position);
  }
  // Positions behind the removed one move up by one. The list cut removes
  // the newest line first, so only the tail of the map is touched: with
  // thousands of held-back selection changes, rebuilding it whole for each
  // of the cut's thousand removals held the window up for a long moment.
  auto behind = pendingSelection_.lower_bound(position);
  if (behind != pendingSelection_.end() && behind->first == position) {
    behind = pendingSelection_.erase(behind);
  }
  if (behind != pendingSelection_.end()) {
    std::vector<std::pair<int, bool>> moved(behind, pendingSelection_.end());
    pendingSelection_.erase(behind, pendingSelection_.end());
    for (const auto& [at, selected] : moved) {
      pendingSelection_.emplace_hint(pendingSelection_.end(), at - 1, selected);
    }
  }
  knownSelected_ = knownDeselected_ = -1;
}

void Form1::SetLineSelected(int position, bool selected) {
  if ((selected && position == knownSelected_) || (!selected && position == knownDeselected_)) {
    return;
  }
  if (position < 0 || position >= ListCount()) return;
  pendingSelection_[position] = selected;
  if (selected) {
    knownSelected_ = position;
    if (knownDeselected_ == position) knownDeselected_ = -1;
  } else {
    knownDeselected_ = position;
    if (knownSelected_ == position) knownSelected_ = -1;
  }
  if (!passRunning_ && !state_.PassRunning) FlushList();
}

void Form1::TakeOutRemoved() {
  if (shownRemoved_ == 0) return;
  const int kept = List1->count() - shownRemoved_;
  shownRemoved_ = 0;
  List1->model()->removeRows(kept, List1->count() - kept);
}

void Form1::FlushList() {
  TakeOutRemoved();
  // Entries added now start deselected: a deselection of one of them (the
  // newest-line rule deselects each line as the next comes) changes nothing,
  // and each range of a selection change costs the view a region.
  const int shownBefore = List1->count();
  if (!pendingLines_.isEmpty()) {
    List1->addItems(pendingLines_);
    pendingLines_.clear();
    scrollPending_ = true;
  }
  if (pendingSelection_.empty()) return;
  QItemSelection select;
  QItemSelection deselect;
  QAbstractItemModel* model = List1->model();
  for (const auto& [position, selected] : pendingSelection_) {
    const QModelIndex index = model->index(position, 0);
    if (!index.isValid() || (!selected && position >= shownBefore)) continue;
    (selected ? select : deselect).select(index, index);
  }
  pendingSelection_.clear();
  selecting_ = true;
  if (!deselect.isEmpty()) List1->selectionModel()->select(deselect, QItemSelectionModel::Deselect);
  if (!select.isEmpty()) List1->selectionModel()->select(select, QItemSelectionModel::Select);
  selecting_ = false;
}

void Form1::PaintCurrent() {
  FlushList();
  if (scrollPending_) {
    scrollPending_ = false;
    List1->scrollToBottom();
  }
  // A pass that stepped nothing (4 to 4) leaves txCurrent as it was.
  if (!HasCurrent()) return;
  const QString text = QString::fromStdString(SignedNumberText(Number::Double(CurrentCounter())) +
                                              "   " + CurrentTail());
  if (text != shownCurrent_) {
    shownCurrent_ = text;
    SetCurrentText(text);
  }
}

}  // namespace velk
