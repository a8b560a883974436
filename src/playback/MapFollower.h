#pragma once
#include "platform/NamedTimers.h"
#include "playback/PlaybackControl.h"

#include <QObject>

namespace kv {

struct RecordingInfo;

// What the map follower asks of the map window; the main window passes it on to the window
// while that is open.
class MapView {
 public:
  virtual ~MapView() = default;
  virtual bool MapShown() const = 0;
  virtual void LoadMapPage() = 0;
  virtual void ShowMapPosition() = 0;
  // On line: the map page; off line: the off-line picture in its place.
  virtual void ShowMapOnline(bool online) = 0;
};

// Keeps the map window on the pair's position while it plays. Every 3 s, while the map window is
// open, it looks whether the internet is there: when it comes, the map is shown (and, while
// something plays, its page is loaded a second later and the marker then follows every
// `interval` ms); when it goes, the off-line picture is shown. It listens to the playback control's phases;
// the control knows nothing of it.
class MapFollower : public QObject {
  Q_OBJECT
 public:
  enum class Online { Unknown, No, Yes };
  enum TimerId : int {
    TIMER_MAP_UPDATE = 1002,  // the marker follows the position
    TIMER_MAP_START = 1003,   // the map page, a second after the connection came
    TIMER_NET_CHECK = 1009,
  };

  MapFollower(const PlaybackControl& control, const RecordingInfo& info, MapView& view,
              QObject* parent = nullptr);

  Online State() const { return online_; }
  bool TimerRunning(int id) const { return timers_.Running(id); }
  // From the settings: the marker's interval in ms (0: it does not follow).
  void SetInterval(int ms);
  // The map window closed: its ticks stop, and the state is unknown again, so the next check
  // after it reopens starts the map anew.
  void MapClosed();
  // One look at the connection (what TIMER_NET_CHECK runs).
  void NetCheck();
  // One marker step (what TIMER_MAP_UPDATE runs while the pair plays).
  void UpdatePosition();
  // The program closes: nothing more is looked at.
  void Stop();

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  void OnPhaseChanged(PlaybackPhase from, PlaybackPhase to);

  const PlaybackControl& control_;
  const RecordingInfo& info_;
  MapView& view_;
  NamedTimers timers_;
  Online online_ = Online::Unknown;
  int interval_ = 0;
};

}  // namespace kv
