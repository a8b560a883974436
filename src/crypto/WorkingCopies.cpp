#include "crypto/WorkingCopies.h"

#include "common/Messages.h"
#include "common/RecordingFormat.h"
#include "crypto/EncryptedRecording.h"
#include "platform/DriveTable.h"
#include "platform/DataRoot.h"
#include "platform/Prompts.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"
#include "recording/RecordingInfo.h"
#include "settings/ViewerSettings.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace kv {
namespace {

constexpr qint64 kCopyBlock = 1024 * 1024;
constexpr qint64 kProgressAfterMs = 500;
constexpr int kProgressEveryMs = 100;
constexpr int kRearDelayMs = 100;

using PlainHeader = std::array<uint8_t, 128>;

// Waits without freezing the window; user input waits until we are done.
void Pause(int ms) {
  if (!QCoreApplication::instance()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Replaces `path` with a new file only we can read: the copies hold the user's footage.
// NewOnly also refuses to write through a link someone put in its place.
bool CreateWorkFile(const QString& path, const std::optional<PlainHeader>& header) {
  QFile::remove(path);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    return false;
  if (header) {
    const qint64 size = static_cast<qint64>(header->size());
    if (file.write(reinterpret_cast<const char*>(header->data()), size) != size) return false;
  }
  return file.flush();
}

// A copy that did not complete must not be opened as if it were the recording.
void EmptyWorkFile(const QString& path) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.close();
}

struct CopyState {
  std::atomic<qint64> done{0};
  std::atomic<qint64> total{0};
  bool ok = false;  // read only after the worker has been joined
};

// Worker thread: appends `source` from `from` to its end to `target`, each block writing exactly
// what its read returned. No messages here; the calling thread reports.
void CopyBlocks(const QString& source, qint64 from, const QString& target, int throttleMs, CopyState& state) {
  QFile in(source);
  QFile out(target);
  if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Append)) return;
  const qint64 size = in.size();
  state.total = size;
  if (size < from || !in.seek(from)) return;
  QByteArray buffer(kCopyBlock, Qt::Uninitialized);
  qint64 copied = from;
  for (;;) {
    const qint64 got = in.read(buffer.data(), kCopyBlock);
    if (got < 0) return;
    if (got == 0) break;
    if (out.write(buffer.constData(), got) != got) return;
    copied += got;
    state.done = copied;
    if (throttleMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(throttleMs));
  }
  // A source that shrank under us (card pulled, file cut) did not give the whole recording.
  if (copied < size || !out.flush()) return;
  out.close();
  state.ok = out.error() == QFileDevice::NoError;
}

// The deciphered header, only when it is an MP4 header: a damaged file must not turn into a
// plain copy full of garbage.
std::optional<PlainHeader> OpenHeader(const HiddenParts& parts, const QByteArray& password) {
  if (password.isEmpty()) return std::nullopt;
  std::optional<PlainHeader> header = DecipherHeader(parts, password);
  if (header &&
      QByteArrayView(reinterpret_cast<const char*>(header->data()) + 4, 4) != QByteArrayView("ftyp"))
    return std::nullopt;
  return header;
}

// "<folder>/<last 24 characters of the file name>": a camera name is exactly 24 characters;
// a shorter name never pulls its folders in.
QString DecryptedPath(const QString& folder, const QString& source) {
  return QDir(folder).filePath(QFileInfo(source).fileName().right(24));
}

QString CardPasswordField(const QString& root) {
  return root.isEmpty() ? QString() : QDir(root).filePath(QStringLiteral("Setup/passwd.bin"));
}

}  // namespace

WorkingCopies::WorkingCopies(QString frontWorkPath, QString rearWorkPath)
    : frontWorkPath_(std::move(frontWorkPath)), rearWorkPath_(std::move(rearWorkPath)) {}

void WorkingCopies::ResetFiles() {
  QFile::remove(frontWorkPath_);
  Pause(kRearDelayMs);
  QFile::remove(rearWorkPath_);
  CreateWorkFile(frontWorkPath_, std::nullopt);
  CreateWorkFile(rearWorkPath_, std::nullopt);
}

void WorkingCopies::DeleteFiles() {
  QFile::remove(frontWorkPath_);
  QFile::remove(rearWorkPath_);
}

bool WorkingCopies::AskPassword(int slot) {
  passwordChannel_ = slot;
  PasswordRequest request;
  request.check = [this](const QString& typed) { return ToAnsi(typed) == filePassword_[passwordChannel_]; };
  request.window = PasswordWindow::Input;
  bool ok = CurrentPrompts().Password(request) == 1;
  if (!ok) {
    request.window = PasswordWindow::Reinput;
    ok = CurrentPrompts().Password(request) == 1;
  }
  passwordChannel_ = 0;
  return ok;
}

bool WorkingCopies::Fail(RecordingInfo& info) {
  busy_ = false;
  hasMetadata_ = false;
  frontPresent_ = false;
  rearPresent_ = false;
  ResetRecordingInfo(info);
  return false;
}

WorkingCopies::CopyResult WorkingCopies::CopyInto(const QString& source, qint64 from, const QString& target,
                                                  const Progress& progress) const {
  CopyState state;
  state.done = from;
  state.total = QFileInfo(source).size();
  if (!QCoreApplication::instance()) {  // a tool without an event loop copies in place
    CopyBlocks(source, from, target, throttleMs_, state);
    return state.ok ? CopyResult::Done : CopyResult::Failed;
  }

  // The copy runs on a worker so the window keeps painting; a long one shows its progress.
  QEventLoop loop;
  QTimer ticker;
  QElapsedTimer clock;
  clock.start();
  bool shown = false;
  QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
    if (!progress || clock.elapsed() <= kProgressAfterMs) return;
    shown = true;
    progress(state.done.load(), state.total.load());
  });
  ticker.start(kProgressEveryMs);
  std::thread worker([&] {
    CopyBlocks(source, from, target, throttleMs_, state);
    QMetaObject::invokeMethod(
        &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker.join();
  ticker.stop();
  if (shown && state.ok) progress(state.total.load(), state.total.load());
  return state.ok ? CopyResult::Done : CopyResult::Failed;
}

bool WorkingCopies::PrepareWorkingCopies(const QString& frontPath, const QString& rearPath,
                                         RecordingInfo& info, const Progress& progress) {
  busy_ = true;
  frontPresent_ = false;
  rearPresent_ = false;
  hasMetadata_ = false;
  passwordChannel_ = 0;

  // Front.
  bool encrypted = IsEncryptedRecording(frontPath) == 1;
  QFile front(frontPath);
  if (!frontPath.isEmpty() && front.open(QIODevice::ReadOnly)) {
    std::optional<PlainHeader> header;
    if (encrypted) {
      const std::optional<HiddenParts> parts = ReadHiddenParts(frontPath);
      // No readable password (or a file too short to hold one): handled as plain, so the
      // structure test below turns it away.
      filePassword_[0] = parts ? FilePassword(*parts) : QByteArray();
      if (filePassword_[0].isEmpty()) {
        encrypted = false;
      } else {
        if (filePassword_[0] != acceptedPassword_ && !AskPassword(0)) return Fail(info);
        header = DecipherHeader(*parts, filePassword_[0]);
        if (!header) return Fail(info);  // its own password does not open it: a damaged header
        plainHeader_ = *header;
        acceptedPassword_ = filePassword_[0];
      }
    }
    if (!CreateWorkFile(frontWorkPath_, header)) {
      ShowMessage(kMsgCantOpenFile, frontPath);
      return Fail(info);
    }
    if (!encrypted && IsPlainRecording(front) == 0) return Fail(info);
    front.close();
    if (CopyInto(frontPath, encrypted ? kPlainHeaderSize : 0, frontWorkPath_, progress) == CopyResult::Done) {
      frontPresent_ = true;
    } else {
      EmptyWorkFile(frontWorkPath_);
      ShowMessage(kMsgCantOpenFile, frontPath);
    }
  }

  // Rear.
  bool rearCreateFailed = false;
  rearPresent_ = PrepareRear(rearPath, progress, rearCreateFailed);
  if (rearCreateFailed) return Fail(info);

  // Drive data: from the front copy, and from the rear one only when the front gave none.
  if (!rearPresent_) {
    // With nothing copied the front working copy still holds an earlier recording.
    hasMetadata_ = frontPresent_ && ReadRecordingInfo(frontWorkPath_, true, info, frontPath) == 2;
  } else {
    const int f = frontPresent_ ? ReadRecordingInfo(frontWorkPath_, true, info, frontPath) : 1;
    const int r = ReadRecordingInfo(rearWorkPath_, f != 2, info, rearPath);
    hasMetadata_ = f == 2 || r == 2;
    if (hasMetadata_) {
      frontPresent_ = f == 2;
      rearPresent_ = r == 2;
    }
  }
  if (!hasMetadata_) return Fail(info);
  info.hasMetadata = true;
  busy_ = false;
  return true;
}

bool WorkingCopies::PrepareRear(const QString& rearPath, const Progress& progress, bool& createFailed) {
  createFailed = false;
  {
    QFile rear(rearPath);
    if (rearPath.isEmpty() || !rear.open(QIODevice::ReadOnly)) return false;
  }
  // The rear file's own bytes decide: a plain rear beside an encrypted front (or an encrypted
  // lone rear) must not be copied the wrong way.
  bool encrypted = IsEncryptedRecording(rearPath) == 1;
  std::optional<PlainHeader> header;
  if (encrypted) {
    const std::optional<HiddenParts> parts = ReadHiddenParts(rearPath);
    filePassword_[0] = parts ? FilePassword(*parts) : QByteArray();
    if (filePassword_[0].isEmpty()) {
      encrypted = false;
    } else {
      // A rear with a password the user never gave is not opened behind their back.
      if (filePassword_[0] != acceptedPassword_ && !AskPassword(0)) return false;
      header = DecipherHeader(*parts, filePassword_[0]);
      if (!header) return false;
      plainHeader_ = *header;
      acceptedPassword_ = filePassword_[0];
    }
  }
  QFile::remove(rearWorkPath_);
  Pause(kRearDelayMs);
  if (!CreateWorkFile(rearWorkPath_, header)) {
    createFailed = true;
    return false;
  }
  if (CopyInto(rearPath, encrypted ? kPlainHeaderSize : 0, rearWorkPath_, progress) != CopyResult::Done) {
    EmptyWorkFile(rearWorkPath_);
    ShowMessage(kMsgCantOpenFile, rearPath);
    return false;
  }
  return true;
}

bool WorkingCopies::SavePlainCopy(const QString& source, const QString& target) {
  const std::optional<HiddenParts> parts = ReadHiddenParts(source);
  const std::optional<PlainHeader> header = parts ? OpenHeader(*parts, filePassword_[1]) : std::nullopt;
  if (!header) {
    ShowMessage(kMsgIllegalFile, source);
    return false;
  }
  // A copy that cannot fit is not begun: filling the disk would harm more than this copy.
  const std::optional<qint64> free = FreeSpace(QFileInfo(target).path());
  if (free && *free < QFileInfo(source).size()) {
    ShowMessage(kMsgLowDiskSpace, target);
    return false;
  }
  if (!WritePlainCopy(source, *header, target)) {
    ShowMessage(kMsgCantOpenFile, target);
    return false;
  }
  return true;
}

void WorkingCopies::DecryptAndSave(const QString& selectedPath) {
  // The command's own order: a file that is not encrypted (a missing one reads as such) first,
  // then one that cannot be read.
  if (IsEncryptedRecording(selectedPath) == 0) {
    ShowMessage(kMsgNotEncrypted);
    return;
  }
  const std::optional<HiddenParts> parts = ReadHiddenParts(selectedPath);
  if (!parts) {
    ShowMessage(kMsgCantOpenFile, selectedPath);
    return;
  }
  filePassword_[1] = FilePassword(*parts);
  // A password block that does not decipher holds no password: no typed one could ever match,
  // so the file is named illegal rather than asked for.
  if (filePassword_[1].isEmpty()) {
    ShowMessage(kMsgIllegalFile, selectedPath);
    return;
  }

  const QString folder = ReadViewerSetting(QString::fromLatin1(setting::kDecryptionFolder));
  // This command always asks, whatever was accepted for playback.
  if (!AskPassword(1)) return;
  const QByteArray confirmed = filePassword_[1];
  // Plain copies of the user's footage: the default folder is the user's only.
  if (QDir::cleanPath(folder) == QDir::cleanPath(DefaultDecryptionFolder()))
    MakeFolders(folder, 0700);
  else
    QDir().mkpath(folder);

  QStringList written;
  const QString output = DecryptedPath(folder, selectedPath);
  if (SavePlainCopy(selectedPath, output)) written << output;

  // The rear recording: "drf0" becomes "drf1" in the file name only, never in folder names.
  const QFileInfo selected(selectedPath);
  QString name = selected.fileName();
  if (name.contains(QStringLiteral("drf0"))) {
    const QString second =
        selected.dir().filePath(name.replace(QStringLiteral("drf0"), QStringLiteral("drf1")));
    if (IsEncryptedRecording(second) == 1) {
      const std::optional<HiddenParts> rearParts = ReadHiddenParts(second);
      filePassword_[1] = rearParts ? FilePassword(*rearParts) : QByteArray();
      // Another password than the one just confirmed is asked for, never used unseen.
      const bool allowed = filePassword_[1].isEmpty() || filePassword_[1] == confirmed || AskPassword(1);
      if (allowed) {
        const QString secondOutput = DecryptedPath(folder, second);
        if (SavePlainCopy(second, secondOutput)) written << secondOutput;
      }
    }
  }
  passwordChannel_ = 0;
  if (!written.isEmpty()) ShowMessage(kMsgDecrypted, written.join(QLatin1Char('\n')));
}

bool DecryptionAllowed(bool busy, bool playing, int rowCount, int selectedRow) {
  if (busy) return false;
  if (playing) {
    ShowMessage(kMsgStopPlayingFirst);
    return false;
  }
  if (selectedRow < 0 || selectedRow >= rowCount) {
    ShowMessage(rowCount <= 0 ? kMsgNoFileForDecryption : kMsgSelectPlayListItem);
    return false;
  }
  return true;
}

int RunSdPasswordWindow(char sdDrive, const std::function<char()>& chooseDrive) {
  SdPasswordRequest request;
  request.path = sdDrive ? CardPasswordField(DriveRoot(sdDrive)) : QString();
  request.onOpen = [&chooseDrive]() -> QString {
    const char letter = chooseDrive ? chooseDrive() : 0;
    return letter ? CardPasswordField(DriveRoot(letter)) : QString();
  };
  request.onSave = [](const QString& password, const QString& confirm, const QString& path) {
    return SetSdPassword(password, confirm, path);
  };
  return CurrentPrompts().SdPassword(request) == 1 ? 1 : 0;
}

bool SetSdPassword(const QString& password, const QString& confirm, const QString& pathField) {
  const PasswordCheck check = CheckNewPassword(password, confirm);
  if (check != PasswordCheck::Ok) {
    ShowMessage(PasswordCheckMessage(check));
    return false;
  }
  // The file the field names: the usual <card>/Setup/passwd.bin or any other the user typed.
  const int failure = WritePasswordFileAt(pathField, password);
  if (failure >= 0) {
    ShowMessage(failure);
    return false;
  }
  ShowMessage(kMsgPasswordSavedOnSd);
  return true;
}

}  // namespace kv
