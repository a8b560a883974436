/*
 * Keeps one process-wide Prompts pointer that is never null, falling back to a silent object that
 * answers Cancel. ScriptedPrompts appends each request to `asked` before answering, then takes its
 * answer from the front of the matching queue. An empty queue gives the Cancel form of that call's
 * result.
 */
#include "platform/Prompts.h"

namespace kv {
namespace {

// Answers Cancel to everything: a program part that runs before the real prompts exist (or a
// command-line tool) must never block on a window.
class SilentPrompts final : public Prompts {
 public:
  int Message(const MessageRequest& request) override {
    if (request.work) request.work();
    // Gives 1 only for a box without Cancel that either closes itself or has no OK button. For
    // example, confirm=false, showOk=true and autoClose=false gives 0.
    return (!request.confirm && (request.autoClose || !request.showOk)) ? 1 : 0;
  }
  QStringList OpenFiles(const FileDialogRequest&) override { return {}; }
  QString ChooseFolder(const FolderDialogRequest&) override { return {}; }
  int Password(const PasswordRequest&) override { return 0; }
  int SdPassword(const SdPasswordRequest&) override { return 0; }
  std::optional<QString> ChooseDrive(const DriveChoiceRequest&) override { return std::nullopt; }
  QPrinter* ChoosePrinter() override { return nullptr; }
};

SilentPrompts g_silent;
Prompts* g_prompts = &g_silent;

}  // namespace

Prompts& CurrentPrompts() {
  return *g_prompts;
}

// A null argument reinstalls the silent object. A previous silent object comes back as null, so a
// ScopedPrompts that restores null lands on the silent one again.
Prompts* InstallPrompts(Prompts* prompts) {
  Prompts* previous = g_prompts;
  g_prompts = prompts ? prompts : &g_silent;
  return previous == &g_silent ? nullptr : previous;
}

QStringList ScriptedPrompts::MessageTexts() const {
  QStringList texts;
  for (const Asked& a : asked)
    if (a.kind == Asked::Message) texts << a.text;
  return texts;
}

int ScriptedPrompts::Message(const MessageRequest& request) {
  // Recorded before `work` runs, so messages raised inside `work` follow this one in `asked`.
  asked.push_back({Asked::Message, request.text, request});
  if (request.work) request.work();
  if (!messageAnswers.empty()) {
    const int answer = messageAnswers.front();
    messageAnswers.pop_front();
    return answer;
  }
  // Unscripted: a box that can end by itself or has only OK ends with OK; a question is cancelled.
  return request.confirm ? 0 : 1;
}

QStringList ScriptedPrompts::OpenFiles(const FileDialogRequest& request) {
  asked.push_back({Asked::OpenFiles, request.title, {}});
  if (fileAnswers.empty()) return {};
  QStringList answer = fileAnswers.front();
  fileAnswers.pop_front();
  return answer;
}

QString ScriptedPrompts::SaveFile(const FileDialogRequest& request) {
  asked.push_back({Asked::SaveFile, request.title, {}});
  if (saveAnswers.empty()) return {};
  QString answer = saveAnswers.front();
  saveAnswers.pop_front();
  return answer;
}

QString ScriptedPrompts::ChooseFolder(const FolderDialogRequest& request) {
  asked.push_back({Asked::ChooseFolder, request.title, {}});
  if (folderAnswers.empty()) return {};
  QString answer = folderAnswers.front();
  folderAnswers.pop_front();
  return answer;
}

int ScriptedPrompts::Password(const PasswordRequest& request) {
  asked.push_back(
      {Asked::Password,
       request.window == PasswordWindow::Input ? QStringLiteral("input") : QStringLiteral("reinput"),
       {}});
  // The re-input window stays open through wrong answers: it takes answers until one passes.
  while (!passwordAnswers.empty()) {
    const std::optional<QString> typed = passwordAnswers.front();
    passwordAnswers.pop_front();
    if (!typed) return 0;
    const bool ok = request.check && request.check(*typed);
    if (ok) return 1;
    if (request.window == PasswordWindow::Input) return 0;
  }
  return 0;
}

int ScriptedPrompts::SdPassword(const SdPasswordRequest& request) {
  asked.push_back({Asked::SdPassword, request.path, {}});
  if (sdPasswordAnswers.empty()) return 0;
  const auto presses = sdPasswordAnswers.front();
  sdPasswordAnswers.pop_front();
  // Each entry holds the password, confirmation and path field. A null path field stands for the
  // request's own path. The first press that `onSave` accepts returns 1, and all presses of the
  // entry are used up either way.
  for (const auto& press : presses)
    if (request.onSave && request.onSave(press[0], press[1], press[2].isNull() ? request.path : press[2]))
      return 1;
  return 0;
}

std::optional<QString> ScriptedPrompts::ChooseDrive(const DriveChoiceRequest& request) {
  asked.push_back({Asked::ChooseDrive, QString(), {}});
  // Lists the drives even when no answer is queued. For example, entries {"C","D"} with selected 1
  // and answer -1 give "D".
  const auto [entries, selected] = request.refill ? request.refill() : std::pair<QStringList, int>{};
  if (driveAnswers.empty()) return std::nullopt;
  const std::optional<int> answer = driveAnswers.front();
  driveAnswers.pop_front();
  if (!answer) return std::nullopt;
  const int index = *answer < 0 ? selected : *answer;
  if (index < 0 || index >= entries.size()) return std::nullopt;
  return entries.at(index);
}

QPrinter* ScriptedPrompts::ChoosePrinter() {
  asked.push_back({Asked::ChoosePrinter, QString(), {}});
  return printer;
}

}  // namespace kv
