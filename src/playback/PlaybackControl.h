#pragma once
#include "platform/NamedTimers.h"
#include "player/PlayerBase.h"
#include "recording/DashboardGeometry.h"
#include "recording/EventFiles.h"
#include "recording/RecordingInfo.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace kv {

class PlayQueue;
class PlaybackView;
class WorkingCopies;

// Timers of the main window.
enum TimerId : int {
  TIMER_PLAY_TIME = 1001,
  TIMER_MAP_UPDATE = 1002,
  TIMER_MAP_START = 1003,
  TIMER_OPEN_PLAYERS = 1004,
  TIMER_GRAPH = 1005,
  TIMER_DASHBOARD = 1007,
  TIMER_NET_CHECK = 1009,
  TIMER_AUTOPLAY = 1010,
  TIMER_APPLY_RATE = 1011,
  TIMER_END_OF_FILE = 1012,
  TIMER_APPLY_VOLUME = 1015,
  TIMER_KEY_GUARD = 1016,
  // Ends an open whose players never report that they play, so the window never waits forever.
  TIMER_OPEN_WATCHDOG = 1020,
  // PLAY looks again whether both players are idle.
  TIMER_IDLE_RETRY = 1021,
  // The longest the two players are given to show the picture of a common time. Usually both show
  // it within a few frames; a player that never does (moved past the end of a shorter recording)
  // is not waited for longer than this, and a busy machine may need some hundred milliseconds.
  TIMER_ALIGN = 1022,
  // Watches the working copies while they are written: progress, and a source that stops answering.
  TIMER_COPY_WATCH = 1023,
  // An alignment looks whether both players have paused (and the copies hold the place) before
  // it moves them.
  TIMER_ALIGN_MOVE = 1025,
  // Two players that drifted apart (one waited for the copy's bytes while the other played on)
  // are brought back to one time.
  TIMER_DRIFT_WATCH = 1026,
};

inline constexpr int kOpenTimeoutMs = 5000;
inline constexpr int kAlignBoundMs = 1000;
inline constexpr int kCopyWatchMs = 250;
inline constexpr int kCopyStallMs = 10000;
inline constexpr int kAlignLookMs = 5;
// Until both players show their first pictures, the working copies go at most this fast (a fast
// card's rate): on a small machine a copy at full speed slows the players' start.
inline constexpr qint64 kStartCopyBytesPerSecond = 50 * 1000 * 1000;
inline constexpr int kDriftWatchMs = 250;
// Players whose reported times stay apart by more than this (times the rate above normal speed)
// for kDriftHoldMs have drifted; a gap that passes is left alone.
inline constexpr int kDriftMs = 500;
inline constexpr int kDriftHoldMs = 1000;

// Plays one recording pair at a time in the front and the rear player and keeps them in step:
// PLAY, the open of a pair, starting both pictures together, pause, stop, seeking, rate, volume,
// the timers that drive the time display and instruments, and the end of a file.
//
// Nothing here waits on the GUI thread. Every wait is a step that ends on a player event or a
// timer: the working copies (their head and tail, then the rest behind the players), the
// players' first pictures, and bringing both players to the picture of one time ("aligning":
// pause both; at a seek, wait until both have paused and both copies hold the bytes of the
// time; set both to the time, wait until both show it, at most kAlignBoundMs, resume both).
// The two players are always driven back to back, never with a pause between them.
//
// One rule for what arrives while a step is pending (an open, or an alignment): commands that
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

  // Playback state, as the rest of the window reads it.
  bool busy = false;
  bool loaded = false;
  bool playing = false;
  bool quietStop = false;
  bool frontPresent = false;
  bool rearPresent = false;
  bool autoAdvance = true;
  bool closing = false;
  int readyCount = 0;
  bool stopFrontFirst = true;  // the stop-order flag
  float playRate = 1.0f;
  int volumeLevel = 5;
  int netState = -1;
  int mapInterval = 0;
  bool hasMetadata = true;
  bool openedThisRun = false;  // a recording has been opened in this run (the format window asks)
  QString frontPath, rearPath;
  QString elapsedText = QStringLiteral("00:00");
  QString totalText = QStringLiteral("00:00");

  void StartTimer(int id, int periodMs);
  void StopTimer(int id);
  bool TimerRunning(int id) const;
  void StopAllTimers();
  void StartPlaybackTimers();

  void PlayCurrent();
  void Pause();
  // True while an open or an alignment is pending.
  bool StepPending() const { return busy || aligning_; }
  void StopPlayback();
  // A stop the program makes itself: the buttons stay as they are.
  void ProgramStop(bool clearAutoAdvance);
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
  // CLOSE: cancels what is pending, stops the players and deletes the working copies.
  bool ExitSequence();
  // A card went away: a pair from below `root` stops (or its open is cancelled) at once.
  void CardRemoved(const QString& root);
  // How long a working copy may go without progress before its source counts as gone.
  void SetCopyStallTimeout(int ms) { copyStallMs_ = ms; }
  // The player whose state and time stand for the pair: the front one when present.
  PlayerBase& Leading() const;
  bool SomethingPlayingOrPaused() const;

  // Hooks for windows that come later (map).
  std::function<bool()> mapWindowOpen = [] { return false; };
  // The map window's part of the map timers: the page load of TIMER_MAP_START, the position of
  // a TIMER_MAP_UPDATE tick, and the on-line check of TIMER_NET_CHECK.
  std::function<void()> onMapStart = [] {};
  std::function<void()> onMapUpdate = [] {};
  std::function<void()> onNetCheck = [] {};
  // The car-information window's updates follow the playback timers.
  std::function<void()> onStopAllTimers = [] {};
  std::function<void()> onStartPlaybackTimers = [] {};

 Q_SIGNALS:
  void StateChanged();

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  void OpenCurrentPair();
  void OnEarlyParts(quint64 generation);
  void OpenFailed(const QString& path, bool playersOpened);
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
  // Brings the present players to the picture at `ms` (see above); `then` runs when both show it
  // or the bound has passed, after the players were resumed when `play` is set.
  // `atStart`: both players stand at their first picture of an open, where they already read what
  // the move needs, so nothing is waited for before it.
  void Align(qint64 ms, bool play, std::function<void()> then = {}, bool atStart = false);
  // The players are moved once both have paused and the copies hold the place.
  void TryMoveForAlign();
  void MoveForAlign();
  void OnAlignBound();
  void OnSeekSettled(Channel channel);
  void EndAlign();
  void OnDriftWatchTick();
  // Gives both players playRate when they have another one.
  void ApplyRate();
  bool EngineMissing();

  Parts p_;
  NamedTimers timers_;
  quint64 openGeneration_ = 0;  // raised by each open and stop; late callbacks of older ones are dropped
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // workers post only while this lives
  bool openPending_ = false;   // the working copies are ready, the players open at TIMER_OPEN_PLAYERS
  bool startPending_ = false;  // players opened, waiting for their first Playing
  bool frontReported_ = false;
  bool stopRunning_ = false;
  int idleLooks_ = 0;
  bool aligning_ = false;
  bool alignPlay_ = false;
  bool alignMoved_ = false;  // the players were set to alignTarget_
  qint64 alignTarget_ = 0;
  bool frontSettled_ = false;
  bool rearSettled_ = false;
  std::function<void()> alignThen_;
  bool engineErrorShown_ = false;
  int copyStallMs_ = kCopyStallMs;
  // Since when the players have been apart; -1 while they are not.
  QElapsedTimer watchClock_;
  qint64 driftSince_ = -1;
};

}  // namespace kv
