#include "ui/controls/WidgetPrompts.h"

#include "ui/controls/InputPwd.h"
#include "ui/controls/InputSDPwd.h"
#include "ui/controls/MsgBox.h"
#include "ui/controls/ReInputPwd.h"
#include "ui/controls/SDDrive.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>

namespace kv {
namespace {

// Runs a window that lives for one use. It is made on the heap and watched, so a parent that
// goes away while the window is open cannot delete it a second time.
template <typename Dialog, typename Read>
auto RunOnce(Dialog* dialog, Read read) {
  // Centred over the window it belongs to (or the screen), whatever the window manager does.
  dialog->adjustSize();
  const QWidget* anchor =
      dialog->parentWidget() ? dialog->parentWidget()->window() : QApplication::activeWindow();
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = anchor ? anchor->frameGeometry() : (screen ? screen->availableGeometry() : QRect());
  if (area.isValid()) dialog->move(area.center() - dialog->rect().center());
  QPointer<Dialog> guard(dialog);
  const int result = dialog->exec();
  auto answer = read(guard.data(), result);
  delete guard.data();
  return answer;
}

// The nearest folder that exists, so a dialog never opens on a missing one.
QString ExistingFolder(QString path) {
  if (path.isEmpty()) return QDir::homePath();
  QFileInfo info(path);
  while (!info.isDir()) {
    const QString parent = info.absolutePath();
    if (parent == info.absoluteFilePath()) return QDir::homePath();
    info = QFileInfo(parent);
  }
  return info.absoluteFilePath();
}

}  // namespace

WidgetPrompts::WidgetPrompts(QWidget* owner) : owner_(owner) {}

WidgetPrompts::~WidgetPrompts() = default;

int WidgetPrompts::Message(const MessageRequest& request) {
  if (!box_) box_ = std::make_unique<CMsgBox>();
  // A message that arrives while the box is open (say, a card search started from inside a
  // question) gets a box of its own instead of refilling the open one.
  if (box_->Running()) {
    CMsgBox extra;
    return extra.Run(request);
  }
  return box_->Run(request);
}

QStringList WidgetPrompts::OpenFiles(const FileDialogRequest& request) {
  auto* dialog =
      new QFileDialog(owner_, request.title, ExistingFolder(request.initialFolder), request.filter);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  return RunOnce(dialog, [](QFileDialog* d, int result) {
    return d && result == QDialog::Accepted ? d->selectedFiles() : QStringList();
  });
}

QString WidgetPrompts::SaveFile(const FileDialogRequest& request) {
  auto* dialog = new QFileDialog(owner_, request.title, request.initialFolder, request.filter);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  return RunOnce(dialog, [](QFileDialog* d, int result) {
    return d && result == QDialog::Accepted && !d->selectedFiles().isEmpty() ? d->selectedFiles().front()
                                                                             : QString();
  });
}

QString WidgetPrompts::ChooseFolder(const FolderDialogRequest& request) {
  auto* dialog = new QFileDialog(owner_, request.title);
  dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
  dialog->setFileMode(QFileDialog::Directory);
  // Opened inside the preselected folder, so accepting at once returns it.
  dialog->setDirectory(ExistingFolder(request.initialPath));
  return RunOnce(dialog, [](QFileDialog* d, int result) {
    return d && result == QDialog::Accepted ? d->selectedFiles().value(0) : QString();
  });
}

int WidgetPrompts::Password(const PasswordRequest& request) {
  PasswordDialog* dialog = request.window == PasswordWindow::Input
                               ? static_cast<PasswordDialog*>(new CInputPwd(request.check, owner_))
                               : static_cast<PasswordDialog*>(new CReInputPwd(request.check, owner_));
  return RunOnce(dialog, [](PasswordDialog*, int result) { return result == 1 ? 1 : 0; });
}

int WidgetPrompts::SdPassword(const SdPasswordRequest& request) {
  return RunOnce(new CInputSDPwd(request, owner_),
                 [](CInputSDPwd*, int result) { return result == 1 ? 1 : 0; });
}

std::optional<QString> WidgetPrompts::ChooseDrive(const DriveChoiceRequest& request) {
  auto* dialog = new CSDDrive(request.refill, owner_);
  chooser_ = dialog;
  return RunOnce(dialog, [](CSDDrive* d, int result) -> std::optional<QString> {
    if (!d || result != 1) return std::nullopt;
    return d->Chosen();
  });
}

void WidgetPrompts::RefreshDriveChooser() {
  if (chooser_) chooser_->RefillList();
}

QPrinter* WidgetPrompts::ChoosePrinter() {
  printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  auto* dialog = new QPrintDialog(printer_.get(), owner_);
  // A PDF file is offered beside the printers: without one a computer with no printer could
  // print nothing at all.
  dialog->setOption(QAbstractPrintDialog::PrintToFile, true);
  dialog->setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog->setOption(QAbstractPrintDialog::PrintPageRange, false);
  const bool accepted =
      RunOnce(dialog, [](QPrintDialog*, int result) { return result == QDialog::Accepted; });
  if (!accepted) printer_.reset();
  return printer_.get();
}

}  // namespace kv
