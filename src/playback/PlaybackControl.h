#pragma once
#include "platform/NamedTimers.h"
#include "playback/PairAligner.h"
#include "player/PlayerBase.h"
#include "recording/DashboardGeometry.h"
#include "recording/EventFiles.h"
#include "recording/RecordingInfo.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace kv {

class PlayQueue;
class PlaybackView;
class WorkingCopies;

// Timers of the playback control.
enum TimerId : int {
  TIMER_PLAY_TIME = 1001,
  TIMER_OPEN_PLAYERS = 1004,
  TIMER_GRAPH = 1005,
  TIMER_DASHBOARD = 1007,
  TIMER_AUTOPLAY = 1010,
  TIMER_END_OF_FILE = 1012,
  TIMER_APPLY_VOLUME = 1015,
  TIMER_KEY_GUARD = 1016,
  // Ends an open whose players never report that they play, so the window never waits forever.
  TIMER_OPEN_WATCHDOG = 1020,
  // PLAY looks again whether both players are idle.
  TIMER_IDLE_RETRY = 1021,
  // Watches the working copies while they are written: progress, and a source that stops answering.
  TIMER_COPY_WATCH = 1023,
  // Two players that drifted apart (one waited for the copy's bytes while the other played on)
  // are brought back to one time.
  TIMER_DRIFT_WATCH = 1026,
};

inline constexpr int kOpenTimeoutMs = 5000;
inline constexpr int kCopyWatchMs = 250;
inline constexpr int kCopyStallMs = 10000;
// Until both players show their first pictures, the working copies go at most this fast (a fast
// card's rate): on a small machine a copy at full speed slows the players' start.
inline constexpr qint64 kStartCopyBytesPerSecond = 50 * 1000 * 1000;
inline constexpr int kDriftWatchMs = 250;
// Players whose reported times stay apart by more than this (times the rate above normal speed)
// for kDriftHoldMs have drifted; a gap that passes is left alone.
inline constexpr int kDriftMs = 500;
inline constexpr int kDriftHoldMs = 1000;

// The rates of the pair, slowest first; RATE UP and RATE DOWN step along them.
inline constexpr std::array<float, 7> kRateLadder = {0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f};

// Where the pair stands. A start passes PreparingCopies, Opening and StartingTogether in order;
// a seek or a drift goes from Playing or Paused through Aligning back to where it was; every stop
// goes to Idle.
enum class PlaybackPhase {
  Idle,              // nothing open
  PreparingCopies,   // the working copies get their head and tail (and the password is asked)
  Opening,           // the players open the copies and run to their first pictures
  StartingTogether,  // both are brought to one first picture and released together
  Aligning,          // both are brought to the picture of one time (a seek, a drift)
  Playing,
  Paused,
};

// True for the phases of a start, before the pair first plays.
inline bool IsStartPhase(PlaybackPhase phase) {
  return phase == PlaybackPhase::PreparingCopies || phase == PlaybackPhase::Opening ||
         phase == PlaybackPhase::StartingTogether;
}

// How a stop came about.
enum class StopKind {
  User,           // STOP: the transport shows idle
  Quiet,          // the program's own stop before something else opens: the buttons stay
  EndPlayThrough  // as Quiet, and the end of a recording no longer plays the next row
};

// Plays one recording pair at a time in the front and the rear player and keeps them in step:
// PLAY, the open of a pair, starting both pictures together, pause, stop, seeking, rate, volume,
// the timers that drive the time display and instruments, and the end of a file.
//
// Nothing here waits on the GUI thread. Every wait is a phase that ends on a player event or a
// timer: the working copies (their head and tail, then the rest behind the players), the
// players' first pictures, and bringing both players to the picture of one time (PairAligner).
// The two players are always driven back to back, never with a pause between them. The phase
// changes in one place (SetPhase), which emits PhaseChanged.
//
// One rule for what arrives while a step is pending (a start, or an alignment): commands that
// move the players (PLAY, PAUSE, a seek by slider, graph or arrow key) are dropped; STOP, another
// row, CLOSE, autoplay and a removed card cancel what is pending and act; rate and volume change
// their values, which the players get when the step ends.
class PlaybackControl : public QObject {
  Q_OBJECT
 public:
  struct Parts {
    PlayerBase& front;
    PlayerBase& rear;
    PlayQueue& list;
    WorkingCopies& copies;
    PlaybackView& view;
    RecordingInfo& info;
    EventList& events;
  };
  explicit PlaybackControl(Parts parts, QObject* parent = nullptr);
  ~PlaybackControl() override;

  // ---- what the rest of the window reads ----
  PlaybackPhase Phase() const { return phase_; }
  // A start is under way (copies, open, first pictures).
  bool Busy() const { return IsStartPhase(phase_); }
  // A pair is open and plays, stands paused, or is being aligned.
  bool Loaded() const {
    return phase_ == PlaybackPhase::Playing || phase_ == PlaybackPhase::Paused ||
           phase_ == PlaybackPhase::Aligning;
  }
  // The pair plays, or will once the alignment under way ends.
  bool Playing() const;
  // True while a start or an alignment is pending.
  bool StepPending() const { return Busy() || phase_ == PlaybackPhase::Aligning; }
  bool FrontPresent() const { return frontPresent_; }
  bool RearPresent() const { return rearPresent_; }
  bool HasMetadata() const { return hasMetadata_; }
  // A recording has been opened in this run (the format window asks).
  bool OpenedThisRun() const { return openedThisRun_; }
  const QString& FrontPath() const { return frontPath_; }
  const QString& RearPath() const { return rearPath_; }
  const QString& ElapsedText() const { return elapsedText_; }
  const QString& TotalText() const { return totalText_; }
  float Rate() const { return kRateLadder[rateIndex_]; }
  int Volume() const { return volumeLevel_; }
  bool TimerRunning(int id) const;
  // The player whose state and time stand for the pair: the front one when present.
  PlayerBase& Leading() const;
  bool SomethingPlayingOrPaused() const;
  // The end of a recording plays the next row (off after a stop that ends the play-through).
  bool AutoAdvance() const { return autoAdvance_; }

  // ---- commands ----
  void PlayCurrent();
  void Pause();
  void StopPlayback(StopKind kind = StopKind::User);
  void RateUp();
  void RateDown();
  void VolumeUp();
  void VolumeDown();
  void SetVolumeLevel(int level);  // from the settings: stored and handed to the front player
  void OnSliderMoving(int pos);
  void OnSliderMoved(int pos);
  void GraphClickSeek(int x);
  // Left and Right over the graph; always swallowed by the window.
  void ArrowKey(bool left);
  // A double-click on a play-list row.
  void OnPlayRequested();
  // The play list was filled by a window: play its first row a second later.
  void RequestAutoplay();
  // The rows are being replaced: the end of this recording plays no next row.
  void EndPlayThrough() { autoAdvance_ = false; }
  // CLOSE: cancels what is pending, stops the players and deletes the working copies.
  bool ExitSequence();
  // A card went away: a pair from below `root` stops (or its open is cancelled) at once.
  void CardRemoved(const QString& root);
  // How long a working copy may go without progress before its source counts as gone.
  void SetCopyStallTimeout(int ms) { copyStallMs_ = ms; }

 Q_SIGNALS:
  // Every change of phase, once. A start ended when `from` is a start phase and `to` is not
  // Idle; the pair ended when `to` is Idle.
  void PhaseChanged(PlaybackPhase from, PlaybackPhase to);

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  void SetPhase(PlaybackPhase phase);
  void StartTimer(int id, int periodMs);
  void StopTimer(int id);
  void StopAllTimers();
  void StartPlaybackTimers();
  void OpenCurrentPair();
  void OnEarlyParts(quint64 generation);
  void OpenFailed(const QString& path);
  void PlayNextRowLater();
  // PLAY shown, PAUSE hidden, the transport buttons' idle images.
  void ShowIdle();
  void OnOpenPlayersTick();
  void OnFirstPlaying(Channel channel);
  void OnBothPlaying();
  void FinishStart();
  void OnEndReached(Channel channel);
  void OnEndOfFileTick();
  void OnCopyWatchTick();
  void CopyFailed();
  void UpdateTimeDisplay(qint64 time, qint64 length);
  void ResetPlaybackState();
  bool PlayersIdle() const;
  // Brings the present players to the picture at `ms`; `then` runs when both show it (or the
  // aligner's bound passed), after the players were resumed when `play` is set.
  void Align(qint64 ms, bool play, std::function<void()> then = {});
  void OnAligned();
  void OnDriftWatchTick();
  // Gives both players the control's rate when they have another one.
  void ApplyRate();
  bool EngineMissing();

  Parts p_;
  NamedTimers timers_;
  PairAligner aligner_;
  PlaybackPhase phase_ = PlaybackPhase::Idle;
  // Where an alignment returns to: Playing or Paused.
  PlaybackPhase afterAlign_ = PlaybackPhase::Playing;
  std::function<void()> alignThen_;
  quint64 openGeneration_ = 0;  // raised by each open and stop; late callbacks of older ones are dropped
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // workers post only while this lives
  bool frontReported_ = false;
  bool rearReported_ = false;
  bool stopRunning_ = false;
  bool closing_ = false;
  bool autoAdvance_ = true;
  bool frontPresent_ = false;
  bool rearPresent_ = false;
  bool hasMetadata_ = true;
  bool openedThisRun_ = false;
  int idleLooks_ = 0;
  int rateIndex_ = 3;  // x1
  int volumeLevel_ = 5;
  bool engineErrorShown_ = false;
  int copyStallMs_ = kCopyStallMs;
  QString frontPath_, rearPath_;
  QString elapsedText_ = QStringLiteral("00:00");
  QString totalText_ = QStringLiteral("00:00");
  // Since when the players have been apart; -1 while they are not.
  QElapsedTimer watchClock_;
  qint64 driftSince_ = -1;
};

}  // namespace kv
