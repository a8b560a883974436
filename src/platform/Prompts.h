#pragma once
#include <QString>
#include <QStringList>

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QPrinter;

namespace kv {

// Every modal window and system dialog the program opens goes through one Prompts object. The
// real one (installed by the application) shows windows; tests install ScriptedPrompts.
struct MessageRequest {
  QString text;          // the whole text shown
  bool confirm = false;  // Cancel beside OK
  bool showOk = true;
  bool autoClose = false;  // closes itself with OK after two seconds
  // A box with neither OK nor Cancel runs this once, shortly after it opens, then closes with OK.
  std::function<void()> work;
};

enum class PasswordWindow { Input, Reinput };

// One password window. `check` is called with the typed text each time OK is pressed; the
// input window ends after one check, the re-input window stays open until a check passes or
// the user cancels.
struct PasswordRequest {
  PasswordWindow window = PasswordWindow::Input;
  std::function<bool(const QString&)> check;
};

// The card password window: `onOpen` chooses another card and returns the new path field (empty:
// unchanged); `onSave` gets password, confirmation and path field and returns true when the
// window may close.
struct SdPasswordRequest {
  QString path;
  std::function<QString()> onOpen;
  std::function<bool(const QString& password, const QString& confirm, const QString& path)> onSave;
};

// The drive chooser: `refill` lists the drives and gives the index to preselect.
struct DriveChoiceRequest {
  std::function<std::pair<QStringList, int>()> refill;
};

struct FileDialogRequest {
  QString title;
  QString initialFolder;  // for a save: the proposed file's whole path
  QString filter;         // "Recordings (*.mp4);;All files (*)"
  bool multiple = false;
};

struct FolderDialogRequest {
  QString title;
  QString initialPath;  // preselected folder; empty: start at the home folder
};

class Prompts {
 public:
  virtual ~Prompts() = default;
  // 1 when the box ended with OK, else 0.
  virtual int Message(const MessageRequest& request) = 0;
  // Chosen files; empty when cancelled.
  virtual QStringList OpenFiles(const FileDialogRequest& request) = 0;
  // A file to write; empty when cancelled. The window asks before an existing file is replaced.
  virtual QString SaveFile(const FileDialogRequest&) { return {}; }
  // Chosen folder; empty when cancelled.
  virtual QString ChooseFolder(const FolderDialogRequest& request) = 0;
  // 1 when the window ended with OK.
  virtual int Password(const PasswordRequest& request) = 0;
  virtual int SdPassword(const SdPasswordRequest& request) = 0;
  // The chosen entry's text, or nothing when cancelled.
  virtual std::optional<QString> ChooseDrive(const DriveChoiceRequest& request) = 0;
  // The printer the user confirmed, or null when cancelled. The object stays owned by Prompts
  // until the next call.
  virtual QPrinter* ChoosePrinter() = 0;
  // Lists the drives again in a drive chooser that is open (after a volume came or went).
  virtual void RefreshDriveChooser() {}
};

// The process-wide prompts. Until one is installed, a silent one answers Cancel everywhere.
Prompts& CurrentPrompts();
// Installs `prompts` (not owned) and returns the previous one.
Prompts* InstallPrompts(Prompts* prompts);

// A scripted stand-in for tests: records every request and answers from queues. An empty queue
// answers Cancel (0, empty, nothing).
class ScriptedPrompts : public Prompts {
 public:
  struct Asked {
    enum Kind {
      Message,
      OpenFiles,
      ChooseFolder,
      Password,
      SdPassword,
      ChooseDrive,
      ChoosePrinter,
      SaveFile
    } kind;
    QString text;  // message text, dialog title, or the password window's name
    MessageRequest message;
  };

  std::deque<int> messageAnswers;  // default when empty: 1 for boxes without Cancel
  std::deque<QStringList> fileAnswers;
  std::deque<QString> folderAnswers;
  std::deque<QString> saveAnswers;                                    // the chosen file, or empty for Cancel
  std::deque<std::optional<QString>> passwordAnswers;                 // text typed, or nothing for Cancel
  std::deque<std::vector<std::array<QString, 3>>> sdPasswordAnswers;  // Save presses in order
  std::deque<std::optional<int>> driveAnswers;                        // index chosen, or nothing for Cancel
  QPrinter* printer = nullptr;

  std::vector<Asked> asked;
  QStringList MessageTexts() const;

  int Message(const MessageRequest& request) override;
  QStringList OpenFiles(const FileDialogRequest& request) override;
  QString SaveFile(const FileDialogRequest& request) override;
  QString ChooseFolder(const FolderDialogRequest& request) override;
  int Password(const PasswordRequest& request) override;
  int SdPassword(const SdPasswordRequest& request) override;
  std::optional<QString> ChooseDrive(const DriveChoiceRequest& request) override;
  QPrinter* ChoosePrinter() override;
};

// Installs a prompts object for the lifetime of a scope.
class ScopedPrompts {
 public:
  explicit ScopedPrompts(Prompts& prompts) : previous_(InstallPrompts(&prompts)) {}
  ~ScopedPrompts() { InstallPrompts(previous_); }
  ScopedPrompts(const ScopedPrompts&) = delete;
  ScopedPrompts& operator=(const ScopedPrompts&) = delete;

 private:
  Prompts* previous_;
};

}  // namespace kv
