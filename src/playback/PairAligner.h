#pragma once
#include "platform/NamedTimers.h"
#include "player/PlayerBase.h"

#include <QObject>

namespace kv {

class WorkingCopies;

// The longest the two players are given to show the picture of a common time. Usually both show
// it within a few frames; a player that never does (moved past the end of a shorter recording)
// is not waited for longer than this, and a busy machine may need some hundred milliseconds.
inline constexpr int kAlignBoundMs = 1000;
// How often an alignment looks whether both players have paused (and the copies hold the place)
// before it moves them.
inline constexpr int kAlignLookMs = 5;
// How much of the recording past the place, at normal speed, the copies must hold before the
// players are moved there: a released player reads ahead of its picture (more so above normal
// speed), and a copy that arrives no faster than it plays would otherwise keep that player
// waiting at the copy's edge, its picture behind the other one's for good.
inline constexpr int kAlignAheadMs = 1000;

// Brings the two players of a pair to the picture of one time and releases them together. Pause
// both; unless at the start of a pair, wait until both have paused and both working copies hold
// the bytes of the time (the copies go there first); set both to the time; wait until both show
// it, at most kAlignBoundMs from the move; resume both when asked to. Aligned follows, once per
// Align that was not cancelled. The players are always driven back to back.
class PairAligner : public QObject {
  Q_OBJECT
 public:
  PairAligner(PlayerBase& front, PlayerBase& rear, WorkingCopies& copies, QObject* parent = nullptr);

  // `front`, `rear`: which players take part (a lone recording has one). `atStart`: both stand
  // at their first picture of an open, where they already read what the move needs, so nothing
  // is waited for before it.
  void Align(bool front, bool rear, qint64 ms, bool play, bool atStart = false);
  // Ends an alignment without Aligned; the players stay as they are.
  void Cancel();
  bool Active() const { return active_; }
  // The players were set to the time (before that, they may wait for the copies).
  bool Moved() const { return moved_; }

 Q_SIGNALS:
  void Aligned();

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  enum : int { kTimerBound = 1, kTimerLook = 2 };
  // A player moved while it still plays (libvlc pauses a moment after it is asked) shows pictures
  // of the new time before the other one; a player moved to bytes not copied yet starts late.
  void TryMove();
  void Move();
  void OnBound();
  void OnSettled(Channel channel);
  void End();

  PlayerBase& front_;
  PlayerBase& rear_;
  WorkingCopies& copies_;
  NamedTimers timers_;
  bool active_ = false;
  bool moved_ = false;
  bool play_ = false;
  bool useFront_ = false;
  bool useRear_ = false;
  bool frontSettled_ = false;
  bool rearSettled_ = false;
  qint64 target_ = 0;
};

}  // namespace kv
