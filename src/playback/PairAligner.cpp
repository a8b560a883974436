#include "playback/PairAligner.h"

#include "playback/WorkingCopies.h"

#include <algorithm>

namespace kv {

PairAligner::PairAligner(PlayerBase& front, PlayerBase& rear, WorkingCopies& copies, QObject* parent)
    : QObject(parent), front_(front), rear_(rear), copies_(copies), timers_(*this) {
  connect(&front_, &PlayerBase::SeekSettled, this, [this] { OnSettled(Channel::Front); });
  connect(&rear_, &PlayerBase::SeekSettled, this, [this] { OnSettled(Channel::Rear); });
}

void PairAligner::Align(bool front, bool rear, qint64 ms, bool play, bool atStart) {
  active_ = true;
  play_ = play;
  useFront_ = front;
  useRear_ = rear;
  frontSettled_ = !front;
  rearSettled_ = !rear;
  // A player that reached its end before the other (a shorter rear recording) is started again;
  // libvlc plays an ended player only after a stop.
  for (PlayerBase* player : {front ? &front_ : nullptr, rear ? &rear_ : nullptr}) {
    if (player != nullptr && player->GetState() == PlayerState::Ended) {
      player->Stop();
      player->Play();
    }
  }
  if (useFront_) front_.Pause();
  if (useRear_) rear_.Pause();
  target_ = ms;
  moved_ = false;
  if (atStart) return Move();
  timers_.Start(kTimerBound, kAlignBoundMs);
  TryMove();
  if (!moved_) timers_.Start(kTimerLook, kAlignLookMs);
}

void PairAligner::Cancel() {
  timers_.Stop(kTimerBound);
  timers_.Stop(kTimerLook);
  active_ = moved_ = false;
}

void PairAligner::timerEvent(QTimerEvent* event) {
  switch (timers_.IdOf(event)) {
    case kTimerBound:
      OnBound();
      break;
    case kTimerLook:
      TryMove();
      break;
    default:
      break;
  }
}

void PairAligner::TryMove() {
  if (!active_ || moved_) return timers_.Stop(kTimerLook);
  if ((useFront_ && front_.GetState() == PlayerState::Playing) ||
      (useRear_ && rear_.GetState() == PlayerState::Playing))
    return;
  const auto fraction = [this](const PlayerBase& player) {
    const qint64 length = player.GetLength();
    return length > 0 ? static_cast<double>(target_) / static_cast<double>(length) : 0.0;
  };
  // At least a fiftieth of the recording, and kAlignAheadMs times the rate.
  const PlayerBase& lead = useFront_ ? front_ : rear_;
  const qint64 length = lead.GetLength();
  const double ahead = std::max(
      1.0 / 50,
      length > 0 ? kAlignAheadMs * static_cast<double>(std::max(lead.GetRate(), 1.0f)) / length : 0.0);
  if (!copies_.WantPart(useFront_ ? fraction(front_) : 0.0, useRear_ ? fraction(rear_) : 0.0, ahead)) return;
  Move();
}

void PairAligner::Move() {
  timers_.Stop(kTimerLook);
  moved_ = true;
  // The bound counts from the move.
  timers_.Start(kTimerBound, kAlignBoundMs);
  if (useFront_) front_.SetTime(target_);
  if (useRear_) rear_.SetTime(target_);
}

// Players that did not pause within the bound are moved anyway, unless the copies do not hold
// the place yet (the copy watch ends that wait when a source stops answering).
void PairAligner::OnBound() {
  if (active_ && !moved_) {
    if (!copies_.Status().running) Move();
    return;
  }
  End();
}

void PairAligner::OnSettled(Channel channel) {
  if (!active_ || !moved_) return;
  // A player started again for the alignment waits here for the other.
  PlayerBase& player = channel == Channel::Front ? front_ : rear_;
  if (player.GetState() == PlayerState::Playing) player.Pause();
  (channel == Channel::Front ? frontSettled_ : rearSettled_) = true;
  if (frontSettled_ && rearSettled_) End();
}

void PairAligner::End() {
  timers_.Stop(kTimerBound);
  timers_.Stop(kTimerLook);
  if (!active_) return;
  active_ = false;
  if (play_) {
    if (useFront_) front_.Play();
    if (useRear_) rear_.Play();
  } else {
    // A player started again for the alignment that did not show the time within the bound.
    if (useFront_ && front_.GetState() == PlayerState::Playing) front_.Pause();
    if (useRear_ && rear_.GetState() == PlayerState::Playing) rear_.Pause();
  }
  Q_EMIT Aligned();
}

}  // namespace kv
