#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <memory>

namespace kv {

class MediaStream;
class ProgressiveCopy;
struct RecordingInfo;

// The two files the players really open: a plain copy of each recording of the pair, deciphered
// when the camera stored it encrypted. Every window is reached through CurrentPrompts().
//
// A pair is copied progressively: the header and the tail (the MP4 index and the drive data)
// first, then the rest in order on a worker, while the players already read the copies through
// their streams. Nothing here waits for a copy on the calling thread, except the blocking
// PrepareWorkingCopies that tools and tests use.
class WorkingCopies {
 public:
  enum class Start { Started, Failed, Cancelled };
  struct CopyStatus {
    qint64 done = 0;
    qint64 total = 0;
    bool running = false;        // a copy is still being written
    bool readerWaiting = false;  // a player waits for bytes not copied yet
    bool failed = false;         // a copy ended without completing (source cut short, card gone)
    qint64 msSinceProgress = 0;  // of the running copies, the longest time without a new block
  };

  WorkingCopies(QString frontWorkPath, QString rearWorkPath);
  ~WorkingCopies();
  WorkingCopies(const WorkingCopies&) = delete;
  WorkingCopies& operator=(const WorkingCopies&) = delete;

  const QString& FrontWorkPath() const { return frontWorkPath_; }
  const QString& RearWorkPath() const { return rearWorkPath_; }

  // Deletes both working copies and creates each again empty, mode 0600.
  void ResetFiles();
  void DeleteFiles();

  // Checks the pair, asks for the password of an encrypted recording and starts copying each
  // usable recording into its working copy; returns at once. `onEarlyParts` runs once, on a
  // worker thread, when every started copy has its head and tail or has ended. `frontPath` may
  // be empty: a lone rear recording. Cancelled: the user closed a password window.
  Start BeginPrepare(const QString& frontPath, const QString& rearPath, std::function<void()> onEarlyParts);
  // After onEarlyParts, on the calling thread: reads the drive data into `info` (the front copy
  // first, the rear one only when the front gave none) and settles which channels are present.
  // True when at least one copy is usable; on false the copies are cancelled and `info` reset.
  bool FinishPrepare(RecordingInfo& info);
  // The blocking form: begins, waits for the copies to complete, finishes. A copy that does not
  // complete is reported ("Can't open file.") and its channel is absent.
  bool PrepareWorkingCopies(const QString& frontPath, const QString& rearPath, RecordingInfo& info);

  // Ends the running copies (their working copies are emptied). `failed`: the source stopped
  // answering, rather than a cancel by the program.
  void CancelCopies(bool failed = false);
  std::shared_ptr<MediaStream> FrontStream() const;
  std::shared_ptr<MediaStream> RearStream() const;
  CopyStatus Status() const;
  // Before the players are moved to a place of the recordings (each given as a fraction of its
  // length): asks the running copies for the bytes around it, up to `aheadFraction` of the
  // recording past it, so both players find them there. True when both copies hold them (or are
  // not being written).
  bool WantPart(double frontFraction, double rearFraction, double aheadFraction = 1.0 / 50);

  bool FrontPresent() const { return frontPresent_; }
  bool RearPresent() const { return rearPresent_; }
  bool HasMetadata() const { return hasMetadata_; }
  bool Busy() const { return busy_; }
  const QByteArray& AcceptedPassword() const { return acceptedPassword_; }

  // Stand-ins for a slow card reader, for tests and benchmarks: a pause after each copied block,
  // or a rate in bytes per second. 0 normally.
  void SetCopyThrottle(int msPerBlock) { throttleMs_ = msPerBlock; }
  void SetCopyRate(qint64 bytesPerSecond) { copyRate_ = bytesPerSecond; }
  // Copies begun from now on go at most this fast until EndStartPace (see CopyPlan); 0: no limit.
  void SetStartPace(qint64 bytesPerSecond) { startPace_ = bytesPerSecond; }
  // The players show their first pictures: the running copies go on at full speed.
  void EndStartPace();

 private:
  struct EarlyParts;

  // Every failed open ends here: nothing usable, `info` reset, not busy.
  bool Fail(RecordingInfo& info);
  // Checks one recording, asks for its password and starts its copy. Returns the copy, or null
  // with `result` saying why (Failed, Cancelled); a recording that is simply not there gives null
  // with Started.
  std::shared_ptr<ProgressiveCopy> StartCopy(const QString& source, const QString& target, bool isFront,
                                             Start& result);

  QString frontWorkPath_;
  QString rearWorkPath_;
  QString frontSource_, rearSource_;
  std::shared_ptr<ProgressiveCopy> frontCopy_, rearCopy_;
  std::shared_ptr<EarlyParts> early_;
  QByteArray acceptedPassword_;  // confirmed once, not asked again while it matches
  bool busy_ = false;
  bool frontPresent_ = false;
  bool rearPresent_ = false;
  bool hasMetadata_ = false;
  int throttleMs_ = 0;
  qint64 copyRate_ = 0;
  qint64 startPace_ = 0;
};

}  // namespace kv
