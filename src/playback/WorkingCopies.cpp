#include "playback/WorkingCopies.h"

#include "common/Messages.h"
#include "common/RecordingFormat.h"
#include "crypto/Decryption.h"
#include "crypto/EncryptedRecording.h"
#include "platform/Prompts.h"
#include "platform/SafeFile.h"
#include "playback/ProgressiveCopy.h"
#include "recording/RecordingInfo.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace kv {
namespace {

using PlainHeader = std::array<uint8_t, 128>;

// A new empty working copy only we can read (the copies hold the user's footage); a link standing
// in its place is removed, never followed.
bool CreateEmptyWorkFile(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  ::unlink(name.constData());
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Where the tail of a camera recording starts: right after its media box, which follows ftyp.
// -1 when the head does not show that layout (the copy then simply runs in order).
qint64 CameraTailStart(const QByteArray& head, qint64 size) {
  const auto u32 = [&](qint64 at) { return qFromBigEndian<quint32>(head.constData() + at); };
  if (head.size() < 8 || head.mid(4, 4) != "ftyp") return -1;
  const qint64 mdat = u32(0);
  if (mdat < 8 || mdat + 16 > head.size() || head.mid(mdat + 4, 4) != "mdat") return -1;
  qint64 mdatSize = u32(mdat);
  if (mdatSize == 1) mdatSize = static_cast<qint64>(qFromBigEndian<quint64>(head.constData() + mdat + 8));
  if (mdatSize < 8 || mdatSize > size - mdat) return -1;
  return mdat + mdatSize;
}

}  // namespace

// Counts the copies still to reach their head and tail; the last one calls back. Cleared by a
// cancel, so a worker that finishes late calls nobody.
struct WorkingCopies::EarlyParts {
  std::mutex mutex;
  int pending = 0;
  std::function<void()> callback;

  void Arrived() {
    std::function<void()> call;
    {
      std::lock_guard lock(mutex);
      if (pending == 0 || --pending > 0) return;
      call = std::move(callback);
      callback = nullptr;
    }
    if (call) call();
  }
  void Clear() {
    std::lock_guard lock(mutex);
    pending = 0;
    callback = nullptr;
  }
};

WorkingCopies::WorkingCopies(QString frontWorkPath, QString rearWorkPath)
    : frontWorkPath_(std::move(frontWorkPath)), rearWorkPath_(std::move(rearWorkPath)) {}

WorkingCopies::~WorkingCopies() {
  CancelCopies();
}

void WorkingCopies::ResetFiles() {
  CancelCopies();
  CreateEmptyWorkFile(frontWorkPath_);
  CreateEmptyWorkFile(rearWorkPath_);
}

void WorkingCopies::DeleteFiles() {
  CancelCopies();
  QFile::remove(frontWorkPath_);
  QFile::remove(rearWorkPath_);
}

bool WorkingCopies::Fail(RecordingInfo& info) {
  CancelCopies();
  busy_ = false;
  hasMetadata_ = false;
  frontPresent_ = false;
  rearPresent_ = false;
  ResetRecordingInfo(info);
  return false;
}

void WorkingCopies::CancelCopies(bool failed) {
  if (early_) early_->Clear();
  for (const auto& copy : {frontCopy_, rearCopy_})
    if (copy) copy->Cancel(failed);
}

std::shared_ptr<MediaStream> WorkingCopies::FrontStream() const {
  return frontPresent_ ? frontCopy_ : nullptr;
}

std::shared_ptr<MediaStream> WorkingCopies::RearStream() const {
  return rearPresent_ ? rearCopy_ : nullptr;
}

WorkingCopies::CopyStatus WorkingCopies::Status() const {
  CopyStatus status;
  for (const auto& copy : {frontCopy_, rearCopy_}) {
    if (!copy) continue;
    status.done += copy->BytesDone();
    status.total += copy->Size();
    const ProgressiveCopy::State state = copy->GetState();
    if (state == ProgressiveCopy::State::Failed) status.failed = true;
    if (state != ProgressiveCopy::State::Running) continue;
    status.running = true;
    status.readerWaiting = status.readerWaiting || copy->ReaderWaiting();
    status.msSinceProgress = std::max<qint64>(status.msSinceProgress, copy->SinceProgress().count());
  }
  return status;
}

void WorkingCopies::EndStartPace() {
  for (const auto& copy : {frontCopy_, rearCopy_})
    if (copy) copy->EndStartPace();
}

bool WorkingCopies::WantPart(double frontFraction, double rearFraction, double aheadFraction) {
  bool have = true;
  for (const auto& [copy, fraction] :
       {std::pair{frontCopy_, frontFraction}, std::pair{rearCopy_, rearFraction}}) {
    if (!copy || copy->GetState() != ProgressiveCopy::State::Running) continue;
    // Bytes and time go roughly together in a recording: from a little before the place (the key
    // picture a player starts from) to a little after it.
    const qint64 size = copy->Size();
    const auto at = static_cast<qint64>(std::clamp(fraction, 0.0, 1.0) * static_cast<double>(size));
    const auto ahead = static_cast<qint64>(std::clamp(aheadFraction, 0.0, 1.0) * static_cast<double>(size));
    const bool there = copy->Want(at - size / 20, at + ahead + ProgressiveCopy::kHeadBytes);
    have = have && there;
  }
  return have;
}

std::shared_ptr<ProgressiveCopy> WorkingCopies::StartCopy(const QString& source, const QString& target,
                                                          bool isFront, Start& result) {
  result = Start::Started;
  // Only a regular file is a recording; a FIFO or a device would block the first read, and a
  // link on a card may point anywhere.
  if (source.isEmpty() || !IsPlainFile(source)) return nullptr;

  // The file's own bytes decide: a plain rear beside an encrypted front (or an encrypted lone
  // rear) must not be copied the wrong way.
  bool encrypted = IsEncryptedRecording(source) == 1;
  std::optional<PlainHeader> header;
  if (encrypted) {
    const std::optional<HiddenParts> parts = ReadHiddenParts(source);
    // No readable password (or a file too short to hold one): handled as plain, so the
    // structure test below turns it away.
    const QByteArray password = parts ? FilePassword(*parts) : QByteArray();
    if (password.isEmpty()) {
      encrypted = false;
    } else {
      // A password the user never gave is not used behind their back.
      if (password != acceptedPassword_ && !AskFilePassword(password)) {
        result = Start::Cancelled;
        return nullptr;
      }
      header = DecipherHeader(*parts, password);
      if (!header) {  // its own password does not open it: a damaged header
        result = isFront ? Start::Failed : Start::Started;
        return nullptr;
      }
      acceptedPassword_ = password;
    }
  }
  if (!encrypted) {
    QFile file;
    if (!OpenRegularFile(file, source, QIODevice::ReadOnly, Links::Follow) || IsPlainRecording(file) == 0) {
      result = isFront ? Start::Failed : Start::Started;
      return nullptr;
    }
  }

  CopyPlan plan;
  plan.source = source;
  plan.target = target;
  if (header)
    plan.head =
        QByteArray(reinterpret_cast<const char*>(header->data()), static_cast<qsizetype>(header->size()));
  plan.findTail = &CameraTailStart;
  plan.pauseMsPerBlock = throttleMs_;
  plan.bytesPerSecond = copyRate_;
  plan.startBytesPerSecond = startPace_;
  ProgressiveCopy::StartError why = ProgressiveCopy::StartError::None;
  std::shared_ptr<EarlyParts> early = early_;
  // Counted before the copy can arrive; each copy arrives once, at its head and tail or its end.
  {
    std::lock_guard lock(early->mutex);
    ++early->pending;
  }
  auto once = std::make_shared<std::atomic<bool>>(false);
  auto arrived = [early, once] {
    if (!once->exchange(true)) early->Arrived();
  };
  std::shared_ptr<ProgressiveCopy> copy = ProgressiveCopy::Start(plan, &why, arrived, arrived);
  if (!copy) {
    {
      std::lock_guard lock(early->mutex);
      if (early->pending > 0) --early->pending;
    }
    // A disk without room says so; a working copy that cannot be made fails the pair (the file's
    // name is what the user knows); a source that cannot be read leaves its channel out.
    if (why == ProgressiveCopy::StartError::NoSpace) {
      ShowMessage(kMsgLowDiskSpace, target);
      result = Start::Failed;
    } else {
      ShowMessage(kMsgCantOpenFile, source);
      if (why == ProgressiveCopy::StartError::Target) result = Start::Failed;
    }
  }
  return copy;
}

WorkingCopies::Start WorkingCopies::BeginPrepare(const QString& frontPath, const QString& rearPath,
                                                 std::function<void()> onEarlyParts) {
  CancelCopies();
  frontCopy_.reset();
  rearCopy_.reset();
  busy_ = true;
  frontPresent_ = rearPresent_ = hasMetadata_ = false;
  frontSource_ = frontPath;
  rearSource_ = rearPath;
  early_ = std::make_shared<EarlyParts>();
  // Held back until both copies are started, so a fast copy cannot call before the other exists.
  early_->pending = 1;

  Start result = Start::Started;
  frontCopy_ = StartCopy(frontPath, frontWorkPath_, true, result);
  if (result != Start::Started) {
    busy_ = false;
    CancelCopies();
    return result;
  }
  rearCopy_ = StartCopy(rearPath, rearWorkPath_, false, result);
  // A rear password window closed by the user leaves the front to play alone.
  if (result == Start::Cancelled && frontCopy_) result = Start::Started;
  if (result != Start::Started) {
    busy_ = false;
    CancelCopies();
    return result;
  }
  if (!frontCopy_ && !rearCopy_) {
    busy_ = false;
    return Start::Failed;
  }
  {
    std::lock_guard lock(early_->mutex);
    early_->callback = std::move(onEarlyParts);
  }
  early_->Arrived();  // the hold of the start itself
  return Start::Started;
}

bool WorkingCopies::FinishPrepare(RecordingInfo& info) {
  const auto usable = [](const std::shared_ptr<ProgressiveCopy>& copy) {
    if (!copy) return false;
    const ProgressiveCopy::State state = copy->GetState();
    return copy->EarlyPartReady() && state != ProgressiveCopy::State::Failed &&
           state != ProgressiveCopy::State::Cancelled;
  };
  frontPresent_ = usable(frontCopy_);
  rearPresent_ = usable(rearCopy_);

  // Drive data: from the front copy, and from the rear one only when the front gave none. The
  // readers need only the head and the tail, which are there.
  if (!rearPresent_) {
    hasMetadata_ = frontPresent_ && ReadRecordingInfo(frontWorkPath_, true, info, frontSource_) == 2;
  } else {
    const int f = frontPresent_ ? ReadRecordingInfo(frontWorkPath_, true, info, frontSource_) : 1;
    const int r = ReadRecordingInfo(rearWorkPath_, f != 2, info, rearSource_);
    hasMetadata_ = f == 2 || r == 2;
    if (hasMetadata_) {
      frontPresent_ = f == 2;
      rearPresent_ = r == 2;
    }
  }
  if (!hasMetadata_) return Fail(info);
  // A channel that is not used stops copying.
  if (!frontPresent_ && frontCopy_) frontCopy_->Cancel();
  if (!rearPresent_ && rearCopy_) rearCopy_->Cancel();
  info.hasMetadata = true;
  busy_ = false;
  return true;
}

bool WorkingCopies::PrepareWorkingCopies(const QString& frontPath, const QString& rearPath,
                                         RecordingInfo& info) {
  if (BeginPrepare(frontPath, rearPath, {}) != Start::Started) return Fail(info);
  for (const auto& copy : {frontCopy_, rearCopy_})
    while (copy && copy->GetState() == ProgressiveCopy::State::Running)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // A copy that did not complete is never used.
  const std::pair<const std::shared_ptr<ProgressiveCopy>*, const QString*> channels[] = {
      {&frontCopy_, &frontPath}, {&rearCopy_, &rearPath}};
  for (const auto& [copy, source] : channels) {
    if (*copy && (*copy)->GetState() != ProgressiveCopy::State::Complete) {
      ShowMessage(kMsgCantOpenFile, *source);
      copy->get()->Cancel();
    }
  }
  const bool frontDone = frontCopy_ && frontCopy_->GetState() == ProgressiveCopy::State::Complete;
  const bool rearDone = rearCopy_ && rearCopy_->GetState() == ProgressiveCopy::State::Complete;
  if (!frontDone) frontCopy_.reset();
  if (!rearDone) rearCopy_.reset();
  if (!frontDone && !rearDone) return Fail(info);
  return FinishPrepare(info);
}

}  // namespace kv
