#pragma once
#include "platform/NamedTimers.h"
#include "player/PlayerBase.h"
#include "recording/DashboardGeometry.h"
#include "recording/EventFiles.h"
#include "recording/RecordingInfo.h"

#include <QObject>
#include <QString>

#include <functional>

namespace kv {

class Pacer;
class PlayList;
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
};

inline constexpr int kOpenTimeoutMs = 5000;

// Plays one recording pair at a time in the front and the rear player and keeps them in step:
// PLAY, the open of a pair, starting both pictures together, pause, stop, seeking, rate, volume,
// the timers that drive the time display and instruments, and the end of a file.
class PlaybackControl : public QObject {
  Q_OBJECT
 public:
  struct Parts {
    PlayerBase& front;
    PlayerBase& rear;
    PlayList& list;
    WorkingCopies& copies;
    Pacer& pacer;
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
  // CLOSE: false while a recording is being opened (the request is ignored).
  bool ExitSequence();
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
  void OpenFailed(const QString& path, bool playersOpened);
  void PlayNextRowLater();
  void OnOpenPlayersTick();
  void OnFirstPlaying(Channel channel);
  void OnBothPlaying();
  void OnEndReached(Channel channel);
  void OnEndOfFileTick();
  void UpdateTimeDisplay(qint64 time, qint64 length);
  void ResetPlaybackState();
  void WaitUntilStopped();
  bool PlayersIdle() const;

  Parts p_;
  NamedTimers timers_;
  bool startPending_ = false;  // players opened, waiting for their first Playing
  bool frontReported_ = false;
  bool stopRunning_ = false;
};

}  // namespace kv
