// Keeping the two pictures in step: bringing both players to the picture of one time, and the
// drift watch. Part of PlaybackControl.
#include "playback/PlaybackControl.h"

#include "playback/WorkingCopies.h"

#include <algorithm>
#include <cstdlib>

namespace kv {

void PlaybackControl::Align(qint64 ms, bool play, std::function<void()> then, bool atStart) {
  aligning_ = true;
  alignPlay_ = play;
  alignThen_ = std::move(then);
  frontSettled_ = !frontPresent;
  rearSettled_ = !rearPresent;
  // A player that reached its end before the other (a shorter rear recording) is started again;
  // libvlc plays an ended player only after a stop.
  for (PlayerBase* player : {frontPresent ? &p_.front : nullptr, rearPresent ? &p_.rear : nullptr}) {
    if (player != nullptr && player->GetState() == PlayerState::Ended) {
      player->Stop();
      player->Play();
    }
  }
  if (frontPresent) p_.front.Pause();
  if (rearPresent) p_.rear.Pause();
  alignTarget_ = ms;
  alignMoved_ = false;
  if (atStart) return MoveForAlign();
  StartTimer(TIMER_ALIGN, kAlignBoundMs);
  TryMoveForAlign();
  if (!alignMoved_) StartTimer(TIMER_ALIGN_MOVE, kAlignLookMs);
}

// A player moved while it still plays (libvlc pauses a moment after it is asked) shows pictures
// of the new time before the other one; a player moved to bytes not copied yet starts late.
void PlaybackControl::TryMoveForAlign() {
  if (!aligning_ || alignMoved_) return StopTimer(TIMER_ALIGN_MOVE);
  if ((frontPresent && p_.front.GetState() == PlayerState::Playing) ||
      (rearPresent && p_.rear.GetState() == PlayerState::Playing))
    return;
  const auto fraction = [this](const PlayerBase& player) {
    const qint64 length = player.GetLength();
    return length > 0 ? static_cast<double>(alignTarget_) / static_cast<double>(length) : 0.0;
  };
  if (!p_.copies.WantPart(frontPresent ? fraction(p_.front) : 0.0, rearPresent ? fraction(p_.rear) : 0.0))
    return;
  MoveForAlign();
}

void PlaybackControl::MoveForAlign() {
  StopTimer(TIMER_ALIGN_MOVE);
  alignMoved_ = true;
  // The bound counts from the move.
  StartTimer(TIMER_ALIGN, kAlignBoundMs);
  if (frontPresent) p_.front.SetTime(alignTarget_);
  if (rearPresent) p_.rear.SetTime(alignTarget_);
}

// The bound of an alignment. Players that did not pause within it are moved anyway, unless the
// copies do not hold the place yet (the copy watch ends that wait when a source stops answering).
void PlaybackControl::OnAlignBound() {
  if (aligning_ && !alignMoved_) {
    if (!p_.copies.Status().running) MoveForAlign();
    return;
  }
  EndAlign();
}

void PlaybackControl::OnSeekSettled(Channel channel) {
  if (!aligning_ || !alignMoved_) return;
  // A player started again for the alignment waits here for the other.
  PlayerBase& player = channel == Channel::Front ? p_.front : p_.rear;
  if (player.GetState() == PlayerState::Playing) player.Pause();
  (channel == Channel::Front ? frontSettled_ : rearSettled_) = true;
  if (frontSettled_ && rearSettled_) EndAlign();
}

void PlaybackControl::EndAlign() {
  StopTimer(TIMER_ALIGN);
  StopTimer(TIMER_ALIGN_MOVE);
  if (!aligning_) return;
  aligning_ = false;
  if (alignPlay_) {
    if (frontPresent) p_.front.Play();
    if (rearPresent) p_.rear.Play();
  } else {
    // A player started again for the alignment that did not show the time within the bound.
    if (frontPresent && p_.front.GetState() == PlayerState::Playing) p_.front.Pause();
    if (rearPresent && p_.rear.GetState() == PlayerState::Playing) p_.rear.Pause();
  }
  ApplyRate();
  std::function<void()> then = std::move(alignThen_);
  alignThen_ = nullptr;
  if (then) then();
  Q_EMIT StateChanged();
}

void PlaybackControl::ApplyRate() {
  if (frontPresent && p_.front.GetRate() != playRate) p_.front.SetRate(playRate);
  if (rearPresent && p_.rear.GetRate() != playRate) p_.rear.SetRate(playRate);
}

// A player that reached bytes not copied yet waits for them while the other plays on, and libvlc
// then goes on behind the other for good.
void PlaybackControl::OnDriftWatchTick() {
  if (!frontPresent || !rearPresent) return StopTimer(TIMER_DRIFT_WATCH);
  const qint64 front = p_.front.GetTime();
  const qint64 rear = p_.rear.GetTime();
  const auto allowed = static_cast<qint64>(kDriftMs * std::max(playRate, 1.0f));
  // A shorter recording coming to its end is no drift.
  const bool nearEnd = p_.front.GetLength() - front < 2 * allowed || p_.rear.GetLength() - rear < 2 * allowed;
  // One player may still stand paused (its engine did not yet take the resume) while the other plays.
  const bool running =
      p_.front.IsPlayingOrPaused() && p_.rear.IsPlayingOrPaused() &&
      (p_.front.GetState() == PlayerState::Playing || p_.rear.GetState() == PlayerState::Playing);
  if (StepPending() || !playing || !running || nearEnd || std::abs(front - rear) <= allowed) {
    driftSince_ = -1;
    return;
  }
  const qint64 now = watchClock_.elapsed();
  if (driftSince_ < 0) driftSince_ = now;
  if (now - driftSince_ < kDriftHoldMs) return;
  driftSince_ = -1;
  Align(front, true);
}

}  // namespace kv
