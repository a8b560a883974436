/*
 * Builds the modal detail search dialog and fills it from the viewer settings. "Open" picks a
 * folder and saves it at once. "Ok" searches that folder between a start and an end date and time,
 * each used only when its box is checked. The matches go to the hooks, and the form is written
 * back to the settings. The dialog closes only when something was found.
 */
#include "ui/sdcard/DetailSearch.h"

#include "common/Folders.h"
#include "common/Messages.h"
#include "platform/DriveTable.h"
#include "sdcard/DetailSearch.h"
#include "settings/TextTable.h"
#include "settings/ViewerSettings.h"
#include "ui/controls/PlainLabel.h"
#include "ui/sdcard/SdStyle.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace kv {
namespace {

// Looks the entry up in the current language on each call; the dialog's texts are set once, in the
// constructor.
QString Text(int entry) {
  return TextEntry(entry, GetLanguage());
}

// "YYYYMMDD" split by fixed positions, as the keys are stored.
QDate DateOf(const QString& text) {
  // A stored text that is too short or not numeric gives an invalid date, and so does a month part
  // of 13; either way today's date shows instead.
  const QDate d(text.mid(0, 4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt());
  return d.isValid() ? d : QDate::currentDate();
}

QTime TimeOf(const QString& text) {
  // The same fallback for times: an hour part of 25 makes the time invalid, so the edit shows
  // midnight.
  const QTime t(text.mid(0, 2).toInt(), text.mid(2, 2).toInt(), text.mid(4, 2).toInt());
  return t.isValid() ? t : QTime(0, 0);
}

}  // namespace

CDetailSearch::CDetailSearch(char sdDrive, Hooks hooks, QWidget* parent)
    : QDialog(parent), hooks_(std::move(hooks)) {
  setStyleSheet(SdDialogStyleSheet());
  setModal(true);
  setObjectName(QStringLiteral("detailSearch"));
  setWindowTitle(Text(72));

  folder_ = new QLineEdit(this);
  folder_->setObjectName(QStringLiteral("folder"));
  folder_->setReadOnly(true);
  folder_->setMinimumWidth(320);
  auto* open = new QPushButton(GetText(kTextButtons, 2), this);
  open->setObjectName(QStringLiteral("open"));
  open->setAutoDefault(false);

  auto* range = new QGroupBox(Text(74), this);
  useStart_ = new QCheckBox(Text(75), range);
  useStart_->setObjectName(QStringLiteral("useStart"));
  useEnd_ = new QCheckBox(Text(76), range);
  useEnd_->setObjectName(QStringLiteral("useEnd"));
  auto dateEdit = [range](const char* name) {
    auto* e = new QDateEdit(range);
    e->setObjectName(QString::fromLatin1(name));
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return e;
  };
  auto timeEdit = [range](const char* name) {
    auto* e = new QTimeEdit(range);
    e->setObjectName(QString::fromLatin1(name));
    e->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return e;
  };
  startDate_ = dateEdit("startDate");
  startTime_ = timeEdit("startTime");
  endDate_ = dateEdit("endDate");
  endTime_ = timeEdit("endTime");
  auto* grid = new QGridLayout(range);
  grid->addWidget(useStart_, 0, 0);
  grid->addWidget(startDate_, 0, 1);
  grid->addWidget(startTime_, 0, 2);
  grid->addWidget(useEnd_, 1, 0);
  grid->addWidget(endDate_, 1, 1);
  grid->addWidget(endTime_, 1, 2);

  auto* ok = new QPushButton(GetText(kTextButtons, 0), this);
  ok->setObjectName(QStringLiteral("ok"));
  // Ok is the default button, and the other two are not auto-default, so Enter in any field runs
  // Search.
  ok->setDefault(true);
  auto* cancel = new QPushButton(GetText(kTextButtons, 1), this);
  cancel->setObjectName(QStringLiteral("cancel"));
  cancel->setAutoDefault(false);
  connect(open, &QPushButton::clicked, this, &CDetailSearch::ChooseFolder);
  connect(ok, &QPushButton::clicked, this, &CDetailSearch::Search);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(PlainLabel(Text(73), this));
  folderRow->addWidget(folder_, 1);
  folderRow->addWidget(open);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 14, 18, 14);
  layout->addLayout(folderRow);
  layout->addWidget(range);
  layout->addLayout(buttons);

  // The folder is the saved search path, else the card's drive root when a drive is given (0 means
  // none), else the saved download folder.
  QString folder = ReadViewerSetting(QLatin1String(setting::kSearchPath));
  if (folder.isEmpty()) {
    const QString root = sdDrive != 0 ? DriveRoot(sdDrive) : QString();
    folder = !root.isEmpty() ? root : ReadViewerSetting(QLatin1String(setting::kSdDownFolder));
  }
  folder_->setText(folder);
  // The check states are stored as integers; any nonzero value checks the box.
  useStart_->setChecked(ReadViewerSettingInt(QLatin1String(setting::kSearchStartCheck)) != 0);
  useEnd_->setChecked(ReadViewerSettingInt(QLatin1String(setting::kSearchEndCheck)) != 0);
  startDate_->setDate(DateOf(ReadViewerSetting(QLatin1String(setting::kSearchStartDate))));
  startTime_->setTime(TimeOf(ReadViewerSetting(QLatin1String(setting::kSearchStartTime))));
  endDate_->setDate(DateOf(ReadViewerSetting(QLatin1String(setting::kSearchEndDate))));
  endTime_->setTime(TimeOf(ReadViewerSetting(QLatin1String(setting::kSearchEndTime))));
}

QString CDetailSearch::Folder() const {
  return folder_->text();
}

void CDetailSearch::ChooseFolder() {
  const QString chosen =
      BrowseForFolderFrom(folder_->text(), GetText(kTextMessages, kMsgSelectFolder).trimmed());
  if (chosen.isEmpty()) return;  // cancelled: nothing changes
  folder_->setText(chosen);
  // The choice is saved as soon as it is made, even if the dialog is cancelled afterwards.
  WriteViewerSetting(QLatin1String(setting::kSearchPath), chosen);
}

void CDetailSearch::Search() {
  const QString folder = folder_->text();
  // With no folder the message shows and nothing is searched or saved.
  if (folder.isEmpty()) {
    ShowMessage(kMsgSelectFolder);
    return;
  }
  // Both bounds are built even when their box is unchecked; the two flags go along with them into
  // the search.
  const QString start = DetailBoundName(startDate_->date(), startTime_->time());
  const QString end = DetailBoundName(endDate_->date(), endTime_->time());
  const bool useStart = useStart_->isChecked(), useEnd = useEnd_->isChecked();
  const DetailSearchResult result = RunDetailSearch(folder, start, end, useStart, useEnd);
  // The play list goes as soon as the folder holds recordings, found in the range or not.
  if (result.found > 0) hooks_.clearPlayList();
  const int count = static_cast<int>(result.matches.size());
  // With no matches the message shows and the dialog stays open for another try.
  if (count == 0)
    ShowMessage(kMsgNoSearchedFile);
  else
    hooks_.play(result.matches);
  // The form is saved after each search that got this far, found or not, in the same "yyyyMMdd"
  // and "HHmmss" layouts that DateOf and TimeOf read back.
  WriteViewerSetting(QLatin1String(setting::kSearchStartDate),
                     startDate_->date().toString(QStringLiteral("yyyyMMdd")));
  WriteViewerSetting(QLatin1String(setting::kSearchStartTime),
                     startTime_->time().toString(QStringLiteral("HHmmss")));
  WriteViewerSetting(QLatin1String(setting::kSearchEndDate),
                     endDate_->date().toString(QStringLiteral("yyyyMMdd")));
  WriteViewerSetting(QLatin1String(setting::kSearchEndTime),
                     endTime_->time().toString(QStringLiteral("HHmmss")));
  WriteViewerSettingInt(QLatin1String(setting::kSearchStartCheck), useStart ? 1 : 0);
  WriteViewerSettingInt(QLatin1String(setting::kSearchEndCheck), useEnd ? 1 : 0);
  // Accepting only after matches keeps a fruitless search from closing the dialog.
  if (count > 0) accept();
}

}  // namespace kv
