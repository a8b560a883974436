#pragma once
#include "platform/Prompts.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QPrinter;

namespace kv {

class CMsgBox;
class CSDDrive;

// The real prompts: every request becomes one of the program's windows or one of Qt's own
// dialogs. Window texts come from the current language when a window opens.
class WidgetPrompts : public Prompts {
 public:
  // `owner` (may be null, not owned) is the window the dialogs belong to.
  explicit WidgetPrompts(QWidget* owner = nullptr);
  ~WidgetPrompts() override;
  WidgetPrompts(const WidgetPrompts&) = delete;
  WidgetPrompts& operator=(const WidgetPrompts&) = delete;

  void SetOwner(QWidget* owner) { owner_ = owner; }

  int Message(const MessageRequest& request) override;
  QStringList OpenFiles(const FileDialogRequest& request) override;
  QString SaveFile(const FileDialogRequest& request) override;
  QString ChooseFolder(const FolderDialogRequest& request) override;
  int Password(const PasswordRequest& request) override;
  int SdPassword(const SdPasswordRequest& request) override;
  std::optional<QString> ChooseDrive(const DriveChoiceRequest& request) override;
  QPrinter* ChoosePrinter() override;

  // Lists the drives of an open drive chooser again (after a volume came or went).
  void RefreshDriveChooser() override;

 private:
  QPointer<QWidget> owner_;
  std::unique_ptr<CMsgBox> box_;  // the program's one message box
  QPointer<CSDDrive> chooser_;    // while the drive chooser is open
  std::unique_ptr<QPrinter> printer_;
};

}  // namespace kv
