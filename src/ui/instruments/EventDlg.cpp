#include "ui/instruments/EventDlg.h"

#include "common/Folders.h"
#include "common/Messages.h"
#include "platform/DataRoot.h"
#include "platform/DriveTable.h"
#include "platform/Prompts.h"
#include "settings/BIniFile.h"
#include "settings/TextTable.h"
#include "settings/ViewerSettings.h"
#include "ui/controls/DialogStyle.h"
#include "ui/controls/PlainLabel.h"

#include <QDateTime>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

namespace kv {
namespace {

// Indexes into the report text group.
constexpr int kTextTitle = 0, kTextFolder = 1, kTextDate = 2, kTextTime = 3, kTextFactor = 4, kTextTotal = 5,
              kTextSave = 6;
constexpr int kTextNumberHeading = 4;           // "NO." in the list headers
constexpr int kTextSearch = 4, kTextClose = 5;  // buttons

constexpr std::array<int, 7> kColumnWidths = {65, 100, 120, 66, 66, 66, 100};
// Rows listed per tick while the files are read: a few milliseconds of the GUI thread each.
constexpr int kRowsPerTick = 400;
constexpr int kFillIntervalMs = 10;

const QColor kListBackground(241, 241, 241);
const QColor kTextBackground(231, 231, 231);

QLabel* CounterLabel(const char* name, QWidget* parent) {
  auto* label = PlainLabel(QStringLiteral("0"), parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setMinimumWidth(48);
  return label;
}

}  // namespace

QString StartEventFolder(char sdDrive) {
  const QString root = sdDrive != 0 ? DriveRoot(sdDrive) : QString();
  const QString fallback = root.isEmpty() ? QString("") : QDir(root).filePath(QStringLiteral("Event"));
  // Read with this default, not the settings' own empty one: a stored value (even an empty one)
  // wins, a missing key takes the card's event folder.
  return CBIniFile(SettingsFilePath())
      .GetString(QLatin1String(kViewerSection), QLatin1String(setting::kEventPath), fallback);
}

CEventDlg::CEventDlg(char sdDrive, QWidget* parent, std::function<void()> onFirstFile)
    : QDialog(parent), onFirstFile_(std::move(onFirstFile)) {
  setStyleSheet(DialogStyleSheet());
  setModal(true);
  setWindowTitle(GetText(kTextEventReport, kTextTitle));

  auto* folderLabel = PlainLabel(GetText(kTextEventReport, kTextFolder), this);
  folderEdit_ = new QLineEdit(this);
  folderEdit_->setObjectName(QStringLiteral("folder"));
  // The folder changes only through the search button, which also stores it.
  folderEdit_->setReadOnly(true);
  folderLabel->setBuddy(folderEdit_);
  auto* search = new QPushButton(GetText(kTextButtons, kTextSearch), this);
  search->setObjectName(QStringLiteral("search"));
  search->setAutoDefault(false);

  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("events"));
  list_->setColumnCount(static_cast<int>(kColumnWidths.size()));
  list_->setHeaderLabels({GetText(kTextListHeaders, kTextNumberHeading), GetText(kTextEventReport, kTextDate),
                          GetText(kTextEventReport, kTextTime), QStringLiteral("X"), QStringLiteral("Y"),
                          QStringLiteral("Z"), GetText(kTextEventReport, kTextFactor)});
  list_->setRootIsDecorated(false);
  list_->setItemsExpandable(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setAllColumnsShowFocus(true);
  list_->header()->setDefaultAlignment(Qt::AlignCenter);
  list_->header()->setStretchLastSection(false);
  list_->header()->setSectionsMovable(false);
  int listWidth = 0;
  for (int c = 0; c < static_cast<int>(kColumnWidths.size()); ++c) {
    list_->setColumnWidth(c, kColumnWidths[static_cast<size_t>(c)]);
    listWidth += kColumnWidths[static_cast<size_t>(c)];
  }
  // The light list of the report sits in the dark window; its own sheet keeps the dialog's one
  // from reaching it.
  list_->setStyleSheet(
      QStringLiteral("QTreeWidget { background-color: rgb(241,241,241); color: #000000;"
                     " selection-background-color: #e8913a; selection-color: #ffffff; }"
                     "QHeaderView::section { background-color: #3a3e45; color: #e6e8eb;"
                     " border: 0; border-right: 1px solid #25282d; padding: 3px; }"));
  QPalette palette = list_->palette();
  palette.setColor(QPalette::Base, kListBackground);
  list_->setPalette(palette);
  list_->setMinimumSize(listWidth + 24, 300);

  auto* totals = new QGroupBox(GetText(kTextEventReport, kTextTotal), this);
  totals->setObjectName(QStringLiteral("totals"));
  countX_ = CounterLabel("countX", totals);
  countY_ = CounterLabel("countY", totals);
  countZ_ = CounterLabel("countZ", totals);
  auto* totalsRow = new QHBoxLayout(totals);
  totalsRow->addWidget(PlainLabel(QStringLiteral("X:"), totals));
  totalsRow->addWidget(countX_);
  totalsRow->addWidget(PlainLabel(QStringLiteral("Y:"), totals));
  totalsRow->addWidget(countY_);
  totalsRow->addWidget(PlainLabel(QStringLiteral("Z:"), totals));
  totalsRow->addWidget(countZ_);

  progress_ = PlainLabel(this);
  progress_->setObjectName(QStringLiteral("progress"));
  // The line takes the room left beside the totals and never widens the window.
  progress_->setWordWrap(true);
  QSizePolicy progressPolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  progressPolicy.setRetainSizeWhenHidden(true);  // the buttons keep their place and size
  progress_->setSizePolicy(progressPolicy);
  progress_->hide();
  fill_ = new QTimer(this);
  fill_->setInterval(kFillIntervalMs);
  connect(fill_, &QTimer::timeout, this, &CEventDlg::ShowNextRows);

  auto* save = save_ = new QPushButton(GetText(kTextEventReport, kTextSave), this);
  save->setObjectName(QStringLiteral("save"));
  save->setAutoDefault(false);
  auto* close = new QPushButton(GetText(kTextButtons, kTextClose), this);
  close->setObjectName(QStringLiteral("close"));
  close->setDefault(true);
  connect(search, &QPushButton::clicked, this, &CEventDlg::OnSearchFolder);
  connect(save, &QPushButton::clicked, this, [this] { OnSave(); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(folderLabel);
  folderRow->addWidget(folderEdit_, 1);
  folderRow->addWidget(search);
  auto* bottomRow = new QHBoxLayout;
  bottomRow->addWidget(totals);
  bottomRow->addSpacing(12);
  bottomRow->addWidget(progress_, 1, Qt::AlignBottom);
  bottomRow->addWidget(save, 0, Qt::AlignBottom);
  bottomRow->addWidget(close, 0, Qt::AlignBottom);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 14, 16, 14);
  layout->setSpacing(10);
  layout->addLayout(folderRow);
  layout->addWidget(list_, 1);
  layout->addLayout(bottomRow);

  folder_ = StartEventFolder(sdDrive);
  folderEdit_->setText(folder_);
  LoadFolder();
}

void CEventDlg::OnSearchFolder() {
  FolderDialogRequest request;
  request.title = GetText(kTextMessages, kMsgSelectEventFolder).trimmed();
  request.initialPath = folder_;
  // Asked directly: only a cancel leaves things as they were. Choosing the same folder again
  // reads it again (files may have come since).
  const QString chosen = CurrentPrompts().ChooseFolder(request);
  if (chosen.isEmpty()) return;
  WriteViewerSetting(QLatin1String(setting::kEventPath), chosen);
  folder_ = chosen;
  folderEdit_->setText(folder_);
  // The counters start again, and so do the rows: a folder without event files must not show
  // (or save) the events of the previous one, nor the rest of them still being read.
  StopLoading();
  report_ = EventReport{};
  list_->clear();
  LoadFolder();
}

QString CEventDlg::OnSave() {
  if (report_.rows.empty()) return {};
  const QString folder = EventReportFolder();
  QDir().mkpath(folder);
  const QString path = QDir(folder).filePath(EventReportFileName(QDateTime::currentDateTime()));
  // A report that cannot be written is skipped without a message, as the save always was.
  if (!SaveReport(report_, path, GetLanguage())) return {};
  ShowMessage(kMsgEventReportSaved, path);
  return path;
}

void CEventDlg::done(int result) {
  // A closed window reads no further files.
  StopLoading();
  QDialog::done(result);
}

void CEventDlg::LoadFolder() {
  StopLoading();
  // An empty folder name would list the current folder, which is nobody's event folder.
  const QStringList files = folder_.isEmpty() ? QStringList() : ListEventFiles(folder_, onFirstFile_);
  if (files.isEmpty()) {
    // A folder without event files leaves the rows as they were.
    ShowCounters();
    return;
  }
  report_.rows.clear();
  report_.rowsLeftOut = 0;
  report_.filesLeftOut = 0;
  list_->clear();
  ShowCounters();
  loader_ = std::make_unique<EventFileLoader>(files);
  // The window stays usable while the files are read; the cursor and the line say it is busy.
  setCursor(Qt::BusyCursor);
  save_->setEnabled(false);
  progress_->setText(EventLoadingText(0, loader_->FileCount(), GetLanguage()));
  progress_->show();
  fill_->start();
}

void CEventDlg::StopLoading() {
  if (!loader_) return;
  fill_->stop();
  loader_.reset();  // waits for the file at hand
  unsetCursor();
  progress_->hide();
  save_->setEnabled(true);
}

void CEventDlg::ShowNextRows() {
  if (!loader_) return;
  EventFileLoader::Portion portion = loader_->Take(kRowsPerTick);
  if (!portion.rows.empty()) {
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(portion.rows.size()));
    for (EventReportRow& row : portion.rows) {
      auto* item =
          new QTreeWidgetItem(QStringList{row.number, row.date, row.time, row.x, row.y, row.z, row.factor});
      for (int c = 0; c < static_cast<int>(kColumnWidths.size()); ++c) {
        item->setTextAlignment(c, Qt::AlignCenter);
        item->setBackground(c, kTextBackground);
      }
      items.append(item);
      // The counters count the listed rows only, as the list shows them.
      const QChar axis = row.factor.isEmpty() ? QChar() : row.factor[0];
      (axis == u'X' ? report_.factorCountX : axis == u'Y' ? report_.factorCountY : report_.factorCountZ) += 1;
      report_.rows.push_back(std::move(row));
    }
    list_->addTopLevelItems(items);
    ShowCounters();
  }
  if (!portion.finished) {
    progress_->setText(EventLoadingText(portion.filesRead, loader_->FileCount(), GetLanguage()));
    return;
  }
  report_.rowsLeftOut = portion.rowsLeftOut;
  report_.filesLeftOut = portion.filesLeftOut;
  StopLoading();
  if (report_.rowsLeftOut > 0 || report_.filesLeftOut > 0)
    ShowPlainMessage(EventRowsLeftOutText(report_, GetLanguage()));
}

void CEventDlg::ShowCounters() {
  countX_->setText(QString::asprintf("%d", report_.factorCountX));
  countY_->setText(QString::asprintf("%d", report_.factorCountY));
  countZ_->setText(QString::asprintf("%d", report_.factorCountZ));
}

}  // namespace kv
