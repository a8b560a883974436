/*
 * Runs the SD window with three tabs: a checkable list of the card's recordings by category, a
 * format page that opens CDiskFormat, and a check page that runs a DiskTools check with a progress
 * bar and output list. Prepare has to run before each showing (Open does it): it sets all texts in
 * the current language, resets the categories, takes the card from SdDiscovery, fills the three
 * drive lists and rebuilds the list. drive_ and root_ follow the play page's drive box, and
 * filling_ mutes combo signals while the code fills them. checkStarted_ and checkPercent_ mark a
 * running check, during which OK and Cancel refuse; OnCheckDone judges the tool's exit code and
 * EndCheck clears that state.
 */
#include "ui/sdcard/SDDownLoad.h"

#include "common/Messages.h"
#include "platform/DiskTools.h"
#include "platform/DriveTable.h"
#include "platform/Prompts.h"
#include "sdcard/FormatRules.h"
#include "sdcard/SdDiscovery.h"
#include "sdcard/SdRecordings.h"
#include "settings/TextTable.h"
#include "settings/ViewerSettings.h"
#include "ui/controls/PlainLabel.h"
#include "ui/sdcard/DiskFormat.h"
#include "ui/sdcard/SdStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimerEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

namespace kv {
namespace {

QString Text(int entry) {
  return TextEntry(entry, GetLanguage());
}

// Widths for the five columns in row order: number (with the check box), date, time, type and
// path; the last section also stretches.
constexpr std::array<int, 5> kColumnWidths = {70, 96, 76, 100, 500};

QComboBox* DriveList(const QString& name, QWidget* parent) {
  auto* list = new QComboBox(parent);
  list->setObjectName(name);
  list->setMinimumWidth(160);
  return list;
}

QPushButton* Button(int text, const QString& name, QWidget* parent) {
  auto* button = new QPushButton(Text(text), parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

// Letter 0 or an unknown drive gives an empty root; otherwise a trailing '/' is added when
// missing, so a root "X" becomes "X/" and the comparison in FillDriveLists sees one form.
QString RootOf(char letter) {
  const QString root = letter != 0 ? DriveRoot(letter) : QString();
  if (root.isEmpty()) return root;
  return root.endsWith(u'/') ? root : root + u'/';
}

// Takes the first character of the shown entry, upper-cased; "e..." gives 'E', and an empty entry
// or a non-letter gives 0.
char LetterOf(const QComboBox* list) {
  const QString text = list->currentText();
  if (text.isEmpty()) return 0;
  const QChar c = text.at(0).toUpper();
  return c >= u'A' && c <= u'Z' ? c.toLatin1() : 0;
}

}  // namespace

CSDDownLoad::CSDDownLoad(SdDiscovery& sd, Hooks hooks, QWidget* parent)
    : QDialog(parent), sd_(sd), hooks_(std::move(hooks)), checker_(new DiskTools(this)) {
  setStyleSheet(SdDialogStyleSheet());
  setModal(true);
  setObjectName(QStringLiteral("sdWindow"));

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("pages"));
  tabs_->addTab(BuildPlayListPage(), QString());
  tabs_->addTab(BuildFormatPage(), QString());
  tabs_->addTab(BuildCheckPage(), QString());
  // On the check tab the bar is visible only while a check has started, so an idle bar never
  // shows.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int page) {
    if (page == 2) checkProgress_->setVisible(checkStarted_);
  });

  // The construction text is replaced by the button-table entry, as Prepare does again at each
  // opening.
  auto* ok = Button(85, QStringLiteral("ok"), this);
  ok->setText(GetText(kTextButtons, 0));
  ok->setDefault(true);
  auto* cancel = Button(0, QStringLiteral("cancel"), this);
  cancel->setText(GetText(kTextButtons, 1));
  connect(ok, &QPushButton::clicked, this, &CSDDownLoad::accept);
  connect(cancel, &QPushButton::clicked, this, &CSDDownLoad::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 12, 14, 12);
  layout->addWidget(tabs_, 1);
  layout->addLayout(buttons);
  resize(880, 560);

  connect(checker_, &DiskTools::Progress, this, [this](int percent) {
    // Ignored unless a check was started from this window. The last percent is kept in
    // checkPercent_, which OK and Cancel test.
    if (!checkStarted_) return;
    checkPercent_ = percent;
    checkProgress_->setValue(percent);
  });
  // fsck says nothing of how far it is: the bar runs as busy while it works.
  connect(checker_, &DiskTools::ToolRunning, this, [this](bool running) {
    if (checkStarted_) checkProgress_->setRange(0, running ? 0 : 100);
  });
  connect(checker_, &DiskTools::TextLine, this, &CSDDownLoad::OnCheckLine);
  connect(checker_, &DiskTools::Done, this, &CSDDownLoad::OnCheckDone);
}

CSDDownLoad::~CSDDownLoad() = default;

QWidget* CSDDownLoad::BuildPlayListPage() {
  auto* page = new QWidget;
  playDrives_ = DriveList(QStringLiteral("playDrives"), page);
  categories_ = new QComboBox(page);
  categories_->setObjectName(QStringLiteral("categories"));
  auto* driveLabel = PlainLabel(page);
  driveLabel->setObjectName(QStringLiteral("playDriveLabel"));
  driveLabel->setBuddy(playDrives_);
  auto* typeLabel = PlainLabel(page);
  typeLabel->setObjectName(QStringLiteral("typeLabel"));
  typeLabel->setBuddy(categories_);

  list_ = new QTreeWidget(page);
  list_->setObjectName(QStringLiteral("sdList"));
  list_->setColumnCount(5);
  list_->setRootIsDecorated(false);
  list_->setItemsExpandable(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setAllColumnsShowFocus(true);
  list_->header()->setStretchLastSection(true);
  list_->header()->setSectionsMovable(false);
  // Lets eventFilter take the Space key before the tree sees it.
  list_->installEventFilter(this);
  // The current cell stays in the check column: a click on a row does not scroll its check box
  // out of sight, and the keyboard works on the check.
  connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            // Moves the current cell back to column 0 with NoUpdate, so the selection itself is
            // unchanged.
            if (current.isValid() && current.column() != 0)
              list_->selectionModel()->setCurrentIndex(current.siblingAtColumn(0),
                                                       QItemSelectionModel::NoUpdate);
          });
  for (int c = 0; c < 5; ++c) list_->setColumnWidth(c, kColumnWidths[static_cast<size_t>(c)]);
  list_->setStyleSheet(
      QStringLiteral("QTreeWidget { background-color: rgb(241,241,241); color: #000000;"
                     " alternate-background-color: rgb(231,231,231);"
                     " selection-background-color: #e8913a; selection-color: #ffffff; }"
                     "QHeaderView::section { background-color: #3a3e45; color: #e6e8eb;"
                     " border: 0; border-right: 1px solid #25282d; padding: 3px; }"));

  auto* all = Button(82, QStringLiteral("selectAll"), page);
  auto* none = Button(83, QStringLiteral("deselectAll"), page);
  auto* reverse = Button(84, QStringLiteral("reverse"), page);
  connect(all, &QPushButton::clicked, this, &CSDDownLoad::SelectAll);
  connect(none, &QPushButton::clicked, this, &CSDDownLoad::DeselectAll);
  connect(reverse, &QPushButton::clicked, this, &CSDDownLoad::Reverse);
  connect(categories_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Skipped while Prepare refills the categories; otherwise each clear and addItem would rebuild
    // the list, including for index -1.
    if (!filling_ && index >= 0) EnumerateSdRecordings(index);
  });
  connect(playDrives_, &QComboBox::currentIndexChanged, this, &CSDDownLoad::OnDriveChanged);

  auto* top = new QHBoxLayout;
  top->addWidget(driveLabel);
  top->addWidget(playDrives_);
  top->addSpacing(24);
  top->addWidget(typeLabel);
  top->addWidget(categories_);
  top->addStretch(1);
  auto* selection = new QHBoxLayout;
  selection->addWidget(all);
  selection->addWidget(none);
  selection->addWidget(reverse);
  selection->addStretch(1);
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(top);
  layout->addWidget(list_, 1);
  layout->addLayout(selection);
  return page;
}

QWidget* CSDDownLoad::BuildFormatPage() {
  auto* page = new QWidget;
  auto* text = PlainLabel(page);
  text->setObjectName(QStringLiteral("formatText"));
  text->setWordWrap(true);
  formatDrives_ = DriveList(QStringLiteral("formatDrives"), page);
  auto* label = PlainLabel(page);
  label->setObjectName(QStringLiteral("formatDriveLabel"));
  label->setBuddy(formatDrives_);
  auto* start = Button(99, QStringLiteral("formatStart"), page);
  connect(start, &QPushButton::clicked, this, &CSDDownLoad::StartFormat);
  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(formatDrives_);
  row->addWidget(start);
  row->addStretch(1);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(text);
  layout->addSpacing(16);
  layout->addLayout(row);
  layout->addStretch(1);
  return page;
}

QWidget* CSDDownLoad::BuildCheckPage() {
  auto* page = new QWidget;
  auto* text = PlainLabel(page);
  text->setObjectName(QStringLiteral("checkText"));
  text->setWordWrap(true);
  correctErrors_ = new QCheckBox(page);
  correctErrors_->setObjectName(QStringLiteral("correctErrors"));
  scanDrive_ = new QCheckBox(page);
  scanDrive_->setObjectName(QStringLiteral("scanDrive"));
  checkDrives_ = DriveList(QStringLiteral("checkDrives"), page);
  auto* label = PlainLabel(page);
  label->setObjectName(QStringLiteral("checkDriveLabel"));
  label->setBuddy(checkDrives_);
  auto* start = Button(114, QStringLiteral("checkStart"), page);
  connect(start, &QPushButton::clicked, this, &CSDDownLoad::StartCheck);
  checkProgress_ = new QProgressBar(page);
  checkProgress_->setObjectName(QStringLiteral("checkProgress"));
  checkProgress_->setRange(0, 100);
  // Hidden until StartCheck shows it.
  checkProgress_->hide();
  checkOutput_ = new QListWidget(page);
  checkOutput_->setObjectName(QStringLiteral("checkOutput"));
  checkOutput_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(checkDrives_);
  row->addWidget(start);
  row->addStretch(1);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(text);
  layout->addWidget(correctErrors_);
  layout->addWidget(scanDrive_);
  layout->addLayout(row);
  layout->addWidget(checkProgress_);
  layout->addWidget(checkOutput_, 1);
  return page;
}

void CSDDownLoad::Prepare() {
  // Texts first, in the current language.
  setWindowTitle(Text(78));
  tabs_->setTabText(0, Text(101));
  tabs_->setTabText(1, Text(102));
  tabs_->setTabText(2, Text(110));
  findChild<QLabel*>(QStringLiteral("playDriveLabel"))->setText(Text(79));
  findChild<QLabel*>(QStringLiteral("typeLabel"))->setText(Text(80));
  findChild<QLabel*>(QStringLiteral("formatDriveLabel"))->setText(Text(98));
  findChild<QLabel*>(QStringLiteral("checkDriveLabel"))->setText(Text(116));
  findChild<QLabel*>(QStringLiteral("formatText"))->setText(Text(115));
  findChild<QLabel*>(QStringLiteral("checkText"))->setText(Text(111));
  findChild<QPushButton*>(QStringLiteral("selectAll"))->setText(Text(82));
  findChild<QPushButton*>(QStringLiteral("deselectAll"))->setText(Text(83));
  findChild<QPushButton*>(QStringLiteral("reverse"))->setText(Text(84));
  findChild<QPushButton*>(QStringLiteral("formatStart"))->setText(Text(99));
  findChild<QPushButton*>(QStringLiteral("checkStart"))->setText(Text(114));
  findChild<QPushButton*>(QStringLiteral("ok"))->setText(GetText(kTextButtons, 0));
  findChild<QPushButton*>(QStringLiteral("cancel"))->setText(GetText(kTextButtons, 1));
  correctErrors_->setText(Text(112));
  scanDrive_->setText(Text(113));
  // The check options go back to their defaults only when no check is running, so a running check
  // keeps the options it was started with.
  if (!checkStarted_) {
    correctErrors_->setChecked(true);
    scanDrive_->setChecked(false);
  }
  list_->setHeaderLabels({GetText(kTextListHeaders, 4), GetText(kTextListHeaders, 5),
                          GetText(kTextListHeaders, 6), GetText(kTextListHeaders, 7),
                          GetText(kTextListHeaders, 8)});
  // Header cells 1 to 3 are centred like the row cells that EnumerateSdRecordings centres.
  list_->headerItem()->setTextAlignment(1, Qt::AlignCenter);
  list_->headerItem()->setTextAlignment(2, Qt::AlignCenter);
  list_->headerItem()->setTextAlignment(3, Qt::AlignCenter);
  // The category signal is muted here; the list is built once, for category 0, further down.
  filling_ = true;
  categories_->clear();
  // Five categories from texts 86 to 90; an entry's index is the category number passed to
  // EnumerateSdRecordings.
  for (int i = 0; i < 5; ++i) categories_->addItem(Text(86 + i));
  categories_->setCurrentIndex(0);
  filling_ = false;
  tabs_->setCurrentIndex(0);

  // When no card is known (0), the drive and root from the previous opening are kept.
  if (sd_.sdDrive != 0) {
    drive_ = sd_.sdDrive;
    root_ = RootOf(drive_);
  }
  FillDriveLists();
  EnumerateSdRecordings(0);
  // A new opening starts at the list's left edge, whatever the last one scrolled to.
  list_->horizontalScrollBar()->setValue(0);
  // One early tick redraws the pages once the window is on the screen.
  if (redrawTimer_ == 0) redrawTimer_ = startTimer(10);
}

int CSDDownLoad::Open() {
  Prepare();
  // The flag is true only while the window runs modally.
  sd_.sdWindowOpen = true;
  const int result = exec();
  sd_.sdWindowOpen = false;
  return result;
}

void CSDDownLoad::timerEvent(QTimerEvent* event) {
  // Timers other than the redraw tick go to QDialog.
  if (event->timerId() != redrawTimer_) return QDialog::timerEvent(event);
  killTimer(redrawTimer_);
  redrawTimer_ = 0;
  update();
}

void CSDDownLoad::RefreshDriveLists() {
  // The rows, the drive box and what OK saves are always the same card.
  if (FillDriveLists()) EnumerateSdRecordings(categories_->currentIndex());
}

bool CSDDownLoad::FillDriveLists() {
  // All three boxes get the same entries and the same selected index.
  const auto [drives, selected] = sd_.FillDriveList();
  drivesFound_ = static_cast<int>(drives.size());
  // Keeps OnDriveChanged from rebuilding the list on every clear and add.
  filling_ = true;
  for (QComboBox* list : {playDrives_, formatDrives_, checkDrives_}) {
    list->clear();
    list->addItems(drives);
    list->setCurrentIndex(selected);
  }
  filling_ = false;
  const char shown = LetterOf(playDrives_);
  const QString root = RootOf(shown);
  // Same letter and same root: nothing changed, and the caller leaves the list alone.
  if (shown == drive_ && root == root_) return false;
  drive_ = shown;
  root_ = root;
  return true;
}

bool CSDDownLoad::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only a plain Space is taken, and returning true keeps the tree from handling it as well.
    // Space with any modifier goes on as usual.
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
      ToggleSelectedChecks();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void CSDDownLoad::ToggleSelectedChecks() {
  // Works on the selected rows, or else on the current row alone. The lead is the current row when
  // it is among them, otherwise the first; all rows get the opposite of the lead's state. For
  // example, three selected rows with a checked current row all become unchecked.
  QList<QTreeWidgetItem*> rows = list_->selectedItems();
  QTreeWidgetItem* current = list_->currentItem();
  if (rows.isEmpty() && current) rows << current;
  if (rows.isEmpty()) return;
  const QTreeWidgetItem* lead = current && rows.contains(current) ? current : rows.first();
  const Qt::CheckState state = lead->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked;
  for (QTreeWidgetItem* row : rows) row->setCheckState(0, state);
}

void CSDDownLoad::OnDriveChanged(int index) {
  // Ignores changes made while filling and the -1 index that clear() sends.
  if (filling_ || index < 0) return;
  drive_ = LetterOf(playDrives_);
  root_ = RootOf(drive_);
  EnumerateSdRecordings(categories_->currentIndex());
}

void CSDDownLoad::EnumerateSdRecordings(int category) {
  // Cleared first, so a card with no root leaves an empty list.
  list_->clear();
  if (root_.isEmpty()) return;
  // The kv:: qualifier calls the free function that lists the files, not this member.
  const QStringList paths = kv::EnumerateSdRecordings(root_, category);
  QList<QTreeWidgetItem*> rows;
  rows.reserve(paths.size());
  for (int n = 0; n < paths.size(); ++n) {
    // MakeSdRow yields the number, date, time, a type index into kTextListHeaders, and the path;
    // the path stays in column 4, where accept reads it.
    const SdRow row = MakeSdRow(n, paths[n]);
    auto* item =
        new QTreeWidgetItem({row.number, row.date, row.time, GetText(kTextListHeaders, row.type), row.path});
    for (int c = 1; c <= 3; ++c) item->setTextAlignment(c, Qt::AlignCenter);
    // Every row starts checked.
    item->setCheckState(0, Qt::Checked);
    rows << item;
  }
  list_->addTopLevelItems(rows);
}

void CSDDownLoad::SelectAll() {
  for (int i = 0; i < list_->topLevelItemCount(); ++i) list_->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

void CSDDownLoad::DeselectAll() {
  for (int i = 0; i < list_->topLevelItemCount(); ++i)
    list_->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
}

void CSDDownLoad::Reverse() {
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list_->topLevelItem(i);
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
}

void CSDDownLoad::accept() {
  // checkPercent_ is set to 1 before the tool starts, so this also covers the moment before
  // Running() turns true.
  if (checkPercent_ > 0 || checker_->Running()) {
    ShowMessage(kMsgCheckRunning);
    return;
  }
  // Only on the play-list tab does OK save the root and fill the play list; on the other tabs it
  // just closes.
  if (tabs_->currentIndex() != 0) {
    QDialog::accept();
    return;
  }
  // The card's root is saved as the download setting even when nothing is checked.
  WriteViewerSetting(QLatin1String(setting::kDownloadSd), root_);
  QStringList checked;
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = list_->topLevelItem(i);
    if (item->checkState(0) == Qt::Checked) checked << item->text(4);
  }
  // The window is closed before the hook fills the play list and starts playing.
  QDialog::accept();
  // Nothing checked leaves the play list as it was and plays nothing.
  if (!checked.isEmpty()) hooks_.fillPlayList(checked);
}

void CSDDownLoad::reject() {
  if (checkPercent_ > 0 || checker_->Running()) {
    ShowMessage(kMsgCheckRunning);
    return;
  }
  QDialog::reject();
}

void CSDDownLoad::StartFormat() {
  // drivesFound_ comes from the last FillDriveLists; 0 means no card was listed.
  if (drivesFound_ == 0) {
    ShowMessage(kMsgConnectSd);
    return;
  }
  // No format once a recording has been opened for playing in this run.
  if (hooks_.recordingOpened()) {
    ShowMessage(kMsgCantFormatWhilePlaying);
    return;
  }
  const char letter = LetterOf(formatDrives_);
  if (letter == 0) return;
  // One format or check at a time on a card, in the whole program.
  if (DiskTools::DeviceBusy(letter)) {
    ShowMessage(kMsgCheckRunning);
    return;
  }
  // The volume is queried again here, so a letter that is no longer a card device is refused
  // before the format window opens.
  if (DiskTools::QueryVolume(letter).device.isEmpty()) {
    ShowPlainMessage(NotACardDeviceText(letter));
    return;
  }
  // A local dialog; Open runs it modally and returns only once it is closed.
  CDiskFormat format(letter, this);
  format.Open();
}

void CSDDownLoad::StartCheck() {
  // Nothing happens with an empty drive list or while a check runs.
  if (checkDrives_->count() == 0 || checkStarted_) return;
  const char letter = LetterOf(checkDrives_);
  if (letter == 0) return;
  if (DiskTools::DeviceBusy(letter)) {
    ShowMessage(kMsgCheckRunning);
    return;
  }
  const VolumeFacts facts = DiskTools::QueryVolume(letter);
  if (facts.device.isEmpty()) {
    ShowPlainMessage(NotACardDeviceText(letter));
    return;
  }
  checkStarted_ = true;
  // A failed query or a volume without a file system shows a message and clears the started flag
  // again.
  if (!facts.ok || facts.fileSystem.isEmpty()) {
    MessageRequest request;
    request.text = QStringLiteral("Could not query volume");
    CurrentPrompts().Message(request);
    checkStarted_ = false;
    return;
  }
  checkProgress_->setRange(0, 100);
  checkProgress_->setValue(0);
  checkProgress_->show();
  checkOutput_->clear();
  DiskTools::CheckRequest request;
  request.letter = letter;
  request.correctErrors = correctErrors_->isChecked();
  request.scanDrive = scanDrive_->isChecked();
  // The file system and whether repairs were asked for are kept for OnCheckDone, where JudgeCheck
  // reads the exit code in their light.
  checkFileSystem_ = facts.fileSystem;
  checkRepairs_ = request.correctErrors || request.scanDrive;
  checkPercent_ = 1;  // running from here on: the window may not close
  const int started = checker_->Check(request);
  // 1 means the check runs and OnCheckDone will end it; any other result ends it at once, and
  // kDeviceBusy also says why.
  if (started == 1) return;
  EndCheck();
  if (started == DiskTools::kDeviceBusy) ShowMessage(kMsgCheckRunning);
}

void CSDDownLoad::OnCheckLine(const QString& raw) {
  // CheckOutputLine reshapes each raw line; lines it turns empty are dropped from the output list.
  const QString line = CheckOutputLine(raw);
  if (line.isEmpty()) return;
  checkOutput_->addItem(line);
  checkOutput_->scrollToBottom();
}

void CSDDownLoad::OnCheckDone(bool success) {
  // The tool's exit status says how the check went; its questions and words do not.
  const CheckOutcome outcome =
      success ? JudgeCheck(checkFileSystem_, checkRepairs_, checker_->ToolExitCode()) : CheckOutcome::Failed;
  checkProgress_->setRange(0, 100);
  checkOutput_->addItem(CheckOutcomeText(outcome));
  checkOutput_->scrollToBottom();
  // Clean and Corrected end with only the outcome line in the output; the two other outcomes also
  // show a message after the check state is cleared.
  switch (outcome) {
    case CheckOutcome::Clean:
    case CheckOutcome::Corrected:
      checkProgress_->setValue(100);
      break;
    case CheckOutcome::ErrorsLeft:
      // Errors the check found and did not repair.
      EndCheck();
      ShowMessage(kMsgCheckImpossible);
      return;
    case CheckOutcome::Failed:
      EndCheck();
      ShowMessage(kMsgCheckFailed);
      return;
  }
  EndCheck();
}

void CSDDownLoad::EndCheck() {
  // Clearing both flags lets OK and Cancel close the window again and lets StartCheck run another
  // check.
  checkPercent_ = 0;
  checkProgress_->setRange(0, 100);
  checkProgress_->setValue(0);
  checkProgress_->hide();
  checkStarted_ = false;
}

}  // namespace kv
