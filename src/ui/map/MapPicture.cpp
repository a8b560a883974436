/*
 * Turns a grabbed window picture into a saved BMP file or a printed page, for the map and route
 * windows. Capture writes the picture into the capture folder under a name built from the current
 * local time, then reports the result through the message table. Print writes the same BMP bytes
 * to the print file, reads them back by content, and scales them onto the page of the printer the
 * user picks. A scope guard removes the print file on every return path.
 */
#include "ui/map/MapPicture.h"

#include "common/BmpFile.h"
#include "common/Messages.h"
#include "map/MapPages.h"
#include "platform/DataRoot.h"
#include "platform/Prompts.h"
#include "platform/SafeFile.h"
#include "settings/ViewerSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPrinter>

namespace kv {
namespace {

// The printer's own failures come in fixed English, outside the message table.
void PlainMessage(const QString& text) {
  MessageRequest request;
  request.text = text;
  CurrentPrompts().Message(request);
}

}  // namespace

QString CaptureMapPicture(const QImage& picture) {
  const QString folder = ReadViewerSetting(QLatin1String(setting::kCaptureFolder));
  const QString path = QDir(folder).filePath(CaptureFileName(QDateTime::currentDateTime()));
  // Pictures of where the user drove are the user's only.
  MakeFolders(folder, 0700);
  // A null picture is handled like a failed write: the file-error message names the path and the
  // caller gets an empty string. A write succeeds only when WriteBmpFile returns 1.
  if (picture.isNull() || WriteBmpFile(path, BitmapToDib(picture)) != 1) {
    ShowMessage(kMsgCantOpenFile, path);
    return {};
  }
  // The file is narrowed to owner read and write only after a successful write.
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  ShowMessage(kMsgMapCaptureSaved, path);
  return path;
}

void PrintMapPicture(const QImage& picture) {
  // The print file holds BMP bytes whatever its name says; it is read back by content.
  const QString temp = PrintFilePath();
  QDir().mkpath(QFileInfo(temp).absolutePath());
  WriteBmpFile(temp, BitmapToDib(picture));
  // The guard is declared right after the write and before the first early return, so the print
  // file is removed whether the user cancels, no valid printer is found, reading fails or the page
  // is drawn.
  struct RemoveTemp {
    QString path;
    ~RemoveTemp() { QFile::remove(path); }
  } removeTemp{temp};

  QPrinter* printer = CurrentPrompts().ChoosePrinter();
  if (!printer) return;
  if (!printer->isValid()) {
    ShowMessage(kMsgNoPrinter);
    return;
  }
  QImageReader reader(temp);
  reader.setDecideFormatFromContent(true);
  const QImage image = reader.read();
  if (image.isNull()) {
    PlainMessage(QStringLiteral("Can't make  printer file"));
    return;
  }
  printer->setDocName(QStringLiteral("Kestrivane"));
  QPainter painter;
  if (!painter.begin(printer)) {
    PlainMessage(QStringLiteral("Error loading printer bitmap!"));
    return;
  }
  // FitPictureOnPage works from sizes alone, so its rectangle is shifted to the viewport's
  // top-left corner before drawing.
  const QRect page = painter.viewport();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(FitPictureOnPage(page.size(), image.size()).translated(page.topLeft()), image);
  painter.end();
}

}  // namespace kv
