/*
 * Implements the main window's capture and print. Both first check that the deciding player is
 * playing or paused, pause a playing pair, and take a snapshot from each present channel's player
 * before resuming. TakePictures keeps one file per channel in the capture folder and reports saved
 * and failed files in separate messages. Print asks once for a printer, reuses one temporary
 * snapshot file for each channel in turn, and names the second document's output apart from the
 * first.
 */
#include "app/Capture.h"

#include "common/CaptureNames.h"
#include "common/Messages.h"
#include "platform/DataRoot.h"
#include "platform/Prompts.h"
#include "platform/SafeFile.h"
#include "playback/PlaybackControl.h"
#include "player/PlayerBase.h"
#include "settings/ViewerSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>

namespace kv {
namespace {

// The snapshot must really be there: libvlc answers without a file when the folder is not
// writable or no picture has been decoded yet.
bool Snapshot(PlayerBase& player, const QString& path) {
  // Removing any earlier file first means a leftover from a previous snapshot cannot pass the size
  // check.
  QFile::remove(path);
  if (player.TakeSnapshot(path) != 1 || QFileInfo(path).size() <= 0) return false;
  // Owner-only access, matching the 0700 capture folder.
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return true;
}

}  // namespace

Capture::Capture(PlaybackControl& control, PlayerBase& front, PlayerBase& rear)
    : control_(control), front_(front), rear_(rear) {}

bool Capture::Ready(bool& wasPlaying) const {
  if (control_.Busy()) return false;
  // The front player decides when front is present; otherwise the rear player does.
  const PlayerState state = (control_.FrontPresent() ? front_ : rear_).GetState();
  if (state != PlayerState::Playing && state != PlayerState::Paused) return false;
  wasPlaying = state == PlayerState::Playing;
  return true;
}

void Capture::Resume(bool wasPlaying) {
  if (wasPlaying) control_.PlayCurrent();
}

QStringList Capture::TakePictures() {
  bool wasPlaying = false;
  if (!Ready(wasPlaying)) return {};
  if (wasPlaying) control_.Pause();

  // One time, read after the pause, names the pictures of both channels, so front and rear share
  // it.
  const qint64 position = (control_.FrontPresent() ? front_ : rear_).GetTime();
  const QString folder = ReadViewerSetting(QLatin1String(setting::kCaptureFolder));
  // Pictures of the user's footage are the user's only.
  MakeFolders(folder, 0700);

  QStringList saved, failed;
  const auto take = [&](PlayerBase& player, const QString& source) {
    const QString path = CaptureFileName(folder, source, position);
    (Snapshot(player, path) ? saved : failed) << QDir::toNativeSeparators(path);
  };
  if (control_.FrontPresent()) take(front_, control_.FrontPath());
  if (control_.RearPresent()) take(rear_, control_.RearPath());

  if (!saved.isEmpty()) ShowMessage(kMsgCaptureSaved, saved.join(u'\n'));
  // A picture that could not be written is said so, never reported as saved.
  if (!failed.isEmpty()) ShowMessage(kMsgCantOpenFile, failed.join(u'\n'));
  Resume(wasPlaying);
  QStringList paths;
  // The messages show native separators, and the returned paths are turned back into Qt's form.
  for (const QString& p : saved) paths << QDir::fromNativeSeparators(p);
  return paths;
}

int Capture::Print() {
  bool wasPlaying = false;
  if (!Ready(wasPlaying)) return 0;
  if (wasPlaying) control_.Pause();

  const QString file = PrintFilePath();
  QDir().mkpath(QFileInfo(file).absolutePath());
  QPrinter* printer = nullptr;
  QString firstOutput;
  int printed = 0;
  struct Side {
    bool present;
    PlayerBase& player;
  };
  for (const Side& side : {Side{control_.FrontPresent(), front_}, Side{control_.RearPresent(), rear_}}) {
    if (!side.present) continue;
    // The same file serves each channel in turn: Snapshot removes it before writing, and it is
    // removed once more at the end.
    const bool hasPicture = Snapshot(side.player, file);
    if (printer == nullptr) {
      printer = CurrentPrompts().ChoosePrinter();
      if (printer == nullptr) break;  // the dialog was cancelled
      firstOutput = printer->outputFileName();
    } else if (!firstOutput.isEmpty()) {
      // Only when the dialog chose a file output: the second document gets its own name from
      // RearDocumentPath of the first.
      printer->setOutputFileName(RearDocumentPath(firstOutput));
    }
    printer->setDocName(QStringLiteral("Kestrivane"));
    QPainter painter;
    if (!painter.begin(printer)) {
      ShowMessage(kMsgNoPrinter);
      break;
    }
    // A failed snapshot gives a null image, which DrawPage refuses, so the loop ends with the
    // message below.
    const QImage picture = hasPicture ? QImage(file) : QImage();
    if (!DrawPage(painter, QRect(0, 0, printer->width(), printer->height()), picture)) {
      printer->abort();
      painter.end();
      // The plain, untranslated text of this one failure.
      MessageRequest request;
      request.text = QStringLiteral("Can't make printer file");
      CurrentPrompts().Message(request);
      break;
    }
    painter.end();
    ++printed;
  }
  // The printer's output name is put back to the one the dialog chose.
  if (printer != nullptr && !firstOutput.isEmpty()) printer->setOutputFileName(firstOutput);
  QFile::remove(file);
  Resume(wasPlaying);
  return printed;
}

bool Capture::DrawPage(QPainter& painter, const QRect& page, const QImage& picture) {
  if (picture.isNull()) return false;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(FitOnPage(picture.size(), page), picture);
  return true;
}

}  // namespace kv
