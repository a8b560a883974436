#pragma once
#include <QObject>

namespace kv {

class CBitmapSlider;
class PlaybackControl;
class PlayList;
struct EventList;

// The events of the open recording on the seek bar, and the jumps between them (Page Down, Page
// Up): a little before the event, through the playback control's seek, so both pictures move
// together. Past the last event of a file, the next row of the list that has events opens and
// plays from its first.
class EventNavigator : public QObject {
  Q_OBJECT
 public:
  EventNavigator(PlaybackControl& control, PlayList& list, const EventList& events, CBitmapSlider& slider,
                 QObject* parent = nullptr);

  void Next();
  void Previous();
  // The marks follow the open recording; a row opened by Next jumps to its first event once it
  // plays. Run on the control's phase changes and the time display's ticks.
  void Refresh();
  // The row Next opened and has not yet jumped in; -1 when none.
  int PendingRow() const { return pendingRow_; }

 private:
  bool Ready() const;
  void SeekTo(qint64 ms);

  PlaybackControl& control_;
  PlayList& list_;
  const EventList& events_;
  CBitmapSlider& slider_;
  int pendingRow_ = -1;
};

}  // namespace kv
